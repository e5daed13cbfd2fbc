// The rider_info text that describes a rider to the server and back: "bike|gear|bike graphics|wheel graphics|
// helmet\nnumber\nname", written from the local rider's settings and read into a slot's entry.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the local rider's rider_info into buffer (size bytes, terminated); the short form "bike\nnumber\nname"
// when the full one would not fit.
void net_format_rider_info(char* buffer, size_t size);
// Fills slot's rider description with the rider's name (shell net_client.riders) from length bytes of text.
// Fields absent from the text keep their values. Texts are cut to their fields and stripped of control
// characters; a graphics name is kept only when it is an "@" name without "..", "/" or "\" right after the "@"
// and without a backslash; anything else reads as the default (null).
void net_parse_rider_info(int32_t slot, const char* text, int32_t length);
