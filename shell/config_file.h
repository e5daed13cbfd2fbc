// The configuration file "@config" and the bike setup files: reading them into the settings, writing them back,
// the text form of a binding, and the stability presets applied to the stability group.
#pragma once
#include <cstdint>

struct stream;
struct control_binding;

// Reads "@config" and applies every line it knows; a missing file leaves every setting as it is.
void config_read();

// Writes "@config" through a temporary and a rename; a failed write is logged and the old file kept.
void config_write();

// Writes the 53 lines of the setup block.
void config_write_setup(stream* s);

// Applies one setup-block line: 1 when the key is one of the 53 setup keys (whether or not the value was taken).
int config_set_setup_key(const char* key, const char* value);

// A binding from its text: "(min,max)axis name", "(k)key name" or a bare key name. Always 1.
int config_parse_binding(control_binding* binding, const char* text);

// Overwrites the fifteen stability-group sliders from the presets for an integer stability; the lower preset row.
int32_t config_apply_stability(int32_t stability);

// The bike setup files "@setups/<name>" of the console's writesetup and readsetup. A name with "/" or ".." is
// refused. Writing shows "Error writing setup" when it fails; reading shows "Setup updated", or "Error reading
// setup" when the file cannot be opened. 1 on success.
int setup_file_write(const char* name);
int setup_file_read(const char* name);

// Reads the lines of an open settings file: each "key=value" line (a longer line than 1023 characters in pieces)
// with its trailing line ends removed is handed to apply.
void config_read_lines(stream* s, void (*apply)(const char* key, const char* value));
