// The Multiplayer screen (screen 13): its keys, its install into the screen table and the server history's cursor.
#pragma once
#include <cstdint>

// Which entry of the server name history the "Server" field shows; -1 the player's own text.
extern int32_t history_position;

void menu_multiplayer_key(int32_t code, int32_t held);
void menu_multiplayer_install();
