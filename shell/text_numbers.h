// Numbers read from option and configuration texts the way "%d" and "%f" read them, without non-finite values.
#pragma once
#include <cstdint>

// Leading blanks, an optional sign and decimal digits, as "%d" reads them; values beyond 32 bits are held at the
// nearest limit. 1 with *value set, 0 when no digit came (value unchanged).
int text_scan_int(const char* text, int32_t* value);

// Leading blanks, an optional sign, digits with at most one ".", an optional exponent, as "%f" reads a decimal number.
// "nan", "inf" and hexadecimal forms are not numbers here, nor is a value that overflows to infinity. 1 with *value
// set, 0 otherwise (value unchanged). *end, when given, receives the first byte after the number.
int text_scan_double(const char* text, double* value, const char** end = nullptr);
int text_scan_float(const char* text, float* value, const char** end = nullptr);

// atoi's reading: the number at the start of text, 0 when there is none.
int32_t text_atoi(const char* text);
