// The key name tables and the lookups from name to code and back.
#include "platform/quav_keys.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/quav_event.h"
#include "platform/quav_intern.h"

namespace {

// Turns key names into codes and codes into names by searching three tables in a fixed order: the
// special names, the system's names by scan code, then the built-in ones. A lookup runs the whole
// search with exact comparison, repeats it with the tolerant one, and then tries to read the name
// as a hexadecimal scan code. The reverse direction takes the same table order and ends in a
// hexadecimal text, so a key without a name still gets one that can be read back. Scan codes are
// stored bare and offset by QUAV_KEY_BASE when they leave as codes.
struct named_code {
  int32_t code;
  const char* name;
};

// These codes are complete: unlike the scan codes of the other tables they are used without adding
// QUAV_KEY_BASE.
constexpr named_code special_names[] = {
    {QUAV_EVENT_CLOSE, "Close"},
    {QUAV_MOUSE_LEFT, "Mouse Left"},
    {QUAV_MOUSE_MIDDLE, "Mouse Middle"},
    {QUAV_MOUSE_RIGHT, "Mouse Right"},
};

// What the system calls each key of a US keyboard, by set-1 scan code (0x100 = extended); unlisted codes have
// no name. Every name is unique, so a name written to the configuration reads back as the same key.
constexpr named_code system_key_names[] = {
    {0x01, "Esc"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"}, {0x08, "7"},
    {0x09, "8"}, {0x0a, "9"}, {0x0b, "0"}, {0x0c, "-"}, {0x0d, "="}, {0x0e, "Backspace"}, {0x0f, "Tab"},
    {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"}, {0x15, "Y"}, {0x16, "U"}, {0x17, "I"},
    {0x18, "O"}, {0x19, "P"}, {0x1a, "["}, {0x1b, "]"}, {0x1c, "Enter"}, {0x1d, "Ctrl"}, {0x1e, "A"},
    {0x1f, "S"}, {0x20, "D"}, {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"},
    {0x27, ";"}, {0x28, "'"}, {0x29, "`"}, {0x2a, "Shift"}, {0x2b, "\\"}, {0x2c, "Z"}, {0x2d, "X"},
    {0x2e, "C"}, {0x2f, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, ","}, {0x34, "."}, {0x35, "/"},
    {0x36, "Right Shift"}, {0x37, "Num *"}, {0x38, "Alt"}, {0x39, "Space"}, {0x3a, "Caps Lock"},
    {0x3b, "F1"}, {0x3c, "F2"}, {0x3d, "F3"}, {0x3e, "F4"}, {0x3f, "F5"}, {0x40, "F6"}, {0x41, "F7"},
    {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"}, {0x45, "Pause"}, {0x46, "Scroll Lock"}, {0x47, "Num 7"},
    {0x48, "Num 8"}, {0x49, "Num 9"}, {0x4a, "Num -"}, {0x4b, "Num 4"}, {0x4c, "Num 5"}, {0x4d, "Num 6"},
    {0x4e, "Num +"}, {0x4f, "Num 1"}, {0x50, "Num 2"}, {0x51, "Num 3"}, {0x52, "Num 0"}, {0x53, "Num Del"},
    {0x54, "Sys Req"}, {0x56, "Non-US Backslash"}, {0x57, "F11"}, {0x58, "F12"}, {0x59, "Num ="},
    {0x64, "F13"}, {0x65, "F14"}, {0x66, "F15"}, {0x67, "F16"}, {0x68, "F17"}, {0x69, "F18"}, {0x6a, "F19"},
    {0x6b, "F20"}, {0x6c, "F21"}, {0x6d, "F22"}, {0x6e, "F23"}, {0x70, "Kana"}, {0x73, "Ro"}, {0x76, "F24"},
    {0x79, "Convert"}, {0x7b, "No Convert"}, {0x7d, "Yen"}, {0x7e, "Num ,"},
    {0x110, "Previous Track"}, {0x119, "Next Track"}, {0x11c, "Num Enter"}, {0x11d, "Right Ctrl"},
    {0x120, "Mute"}, {0x121, "Calculator"}, {0x122, "Play/Pause"}, {0x124, "Stop"}, {0x12e, "Volume Down"},
    {0x130, "Volume Up"}, {0x132, "Browser Home"}, {0x135, "Num /"}, {0x137, "Prnt Scrn"},
    {0x138, "Right Alt"}, {0x145, "Num Lock"}, {0x147, "Home"}, {0x148, "Up"}, {0x149, "Page Up"},
    {0x14b, "Left"}, {0x14d, "Right"}, {0x14f, "End"}, {0x150, "Down"}, {0x151, "Page Down"},
    {0x152, "Insert"}, {0x153, "Delete"}, {0x15b, "Left Super"}, {0x15c, "Right Super"}, {0x15d, "Application"},
    {0x15e, "Power"}, {0x15f, "Sleep"}, {0x165, "Browser Search"}, {0x166, "Browser Favorites"},
    {0x167, "Browser Refresh"}, {0x168, "Browser Stop"}, {0x169, "Browser Forward"}, {0x16a, "Browser Back"},
    {0x16c, "Mail"}, {0x16d, "Media Select"},
};

// The game's own names, searched after the system's, in this order.
constexpr named_code builtin_key_names[] = {
    {0x01, "Esc"}, {0x0b, "0"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0a, "9"}, {0x1e, "A"}, {0x30, "B"}, {0x2e, "C"}, {0x20, "D"}, {0x12, "E"},
    {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x17, "I"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"}, {0x31, "M"},
    {0x32, "N"}, {0x18, "O"}, {0x19, "P"}, {0x10, "Q"}, {0x13, "R"}, {0x1f, "S"}, {0x14, "T"}, {0x16, "U"},
    {0x2f, "V"}, {0x11, "W"}, {0x2d, "X"}, {0x15, "Y"}, {0x2c, "Z"}, {0x0c, "-"}, {0x0d, "="}, {0x1a, "["},
    {0x1b, "]"}, {0x27, ";"}, {0x28, "'"}, {0x29, "`"}, {0x2b, "\\"}, {0x33, ","}, {0x34, "."}, {0x35, "/"},
    {0x0e, "Backspace"}, {0x0f, "Tab"}, {0x1c, "Enter"}, {0x1d, "Left Ctrl"}, {0x2a, "Left Shift"},
    {0x36, "Right Shift"}, {0x39, "Space"}, {0x39, " "}, {0x3a, "Caps Lock"}, {0x11d, "Right Ctrl"},
    {0x152, "Insert"}, {0x153, "Delete"}, {0x147, "Home"}, {0x14f, "End"}, {0x149, "Page Up"},
    {0x151, "Page Down"}, {0x148, "Up"}, {0x150, "Down"}, {0x14b, "Left"}, {0x14d, "Right"}, {0x3b, "F1"},
    {0x3c, "F2"}, {0x3d, "F3"}, {0x3e, "F4"}, {0x3f, "F5"}, {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"},
    {0x43, "F9"}, {0x44, "F10"}, {0x57, "F11"}, {0x58, "F12"}, {0x45, "Pause"}, {0x145, "Num Lock"},
    {0x135, "Keypad /"}, {0x37, "Keypad *"}, {0x4a, "Keypad -"}, {0x47, "Keypad 7"}, {0x48, "Keypad 8"},
    {0x49, "Keypad 9"}, {0x4e, "Keypad +"}, {0x4b, "Keypad 4"}, {0x4c, "Keypad 5"}, {0x4d, "Keypad 6"},
    {0x4f, "Keypad 1"}, {0x50, "Keypad 2"}, {0x51, "Keypad 3"}, {0x11c, "Keypad Enter"}, {0x52, "Keypad 0"},
    {0x53, "Keypad ."},
};
static_assert(std::size(builtin_key_names) == 98);

// Scan codes run from 0 to 0x1ff, the same limit hex_scan_code keeps.
constexpr int32_t SCAN_CODES = 512;

// The system's names by scan code, interned once; "" where a key has none.
const std::array<const char*, SCAN_CODES>& system_names() {
  // Built on the first call; the language makes concurrent callers wait for this one table and
  // share it.
  static std::array<const char*, SCAN_CODES> names = [] {
    std::array<const char*, SCAN_CODES> table;
    table.fill("");
    for (const named_code& k : system_key_names) {
      const char* interned = quav_intern(k.name);
      // A failed copy leaves the key nameless here, so later searches fall through to the built-in
      // names or the hexadecimal form instead of meeting a null.
      table[static_cast<size_t>(k.code)] = interned ? interned : "";
    }
    return table;
  }();
  return names;
}

using compare_fn = int (*)(const char*, const char*);

// The first match wins, so where tables share a name the earlier one decides; code is written only
// on a match.
int find_name(int32_t* code, const char* name, compare_fn compare) {
  for (const named_code& s : special_names) {
    if (compare(s.name, name) == 0) {
      *code = s.code;
      return 1;
    }
  }
  const auto& system = system_names();
  for (int32_t s = 0; s < SCAN_CODES; ++s) {
    const char* system_name = system[static_cast<size_t>(s)];
    if (system_name[0] && compare(system_name, name) == 0) {  // a key without a name is not named ""
      *code = QUAV_KEY_BASE + s;
      return 1;
    }
  }
  for (const named_code& b : builtin_key_names) {
    if (compare(b.name, name) == 0) {
      *code = QUAV_KEY_BASE + b.code;
      return 1;
    }
  }
  return 0;
}

// Folds by plain byte ranges, independent of the locale, so "Caps_Lock" and "caps lock" compare
// equal; bytes above 0x7f stay as they are.
int fold(unsigned char c) {
  if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '_') return ' ';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return c;
}

// A name read as "0x" and a hexadecimal number ("%x": blanks, a sign and a second "0x" allowed, anything after it):
// the scan code when it is at most 0x1ff, else -1. Counted without wrapping, so no longer number lands in range.
int32_t hex_scan_code(const char* name) {
  if (name[0] != '0' || name[1] != 'x') return -1;
  const char* p = name + 2;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Needs a hexadecimal digit after the second prefix: "0x0x1f" gives 0x1f, while "0x0xg" stops
  // after the 0 and gives 0.
  if (p[0] == '0' && (p[1] | 0x20) == 'x' && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;  // as "%x" does
  uint32_t value = 0;
  bool digits = false;
  for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    // Setting bit 0x20 makes the letter lower case, so "B" gives 98 - 97 + 10 = 11.
    int digit = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10;
    // Stops growing once past 0x1ff: the largest result, 0x1ff * 16 + 15 = 8191, cannot overflow.
    // "0x200" goes 2, 32, 512 and is refused, however many digits follow.
    value = value > 0x1ff ? value : value * 16 + static_cast<uint32_t>(digit);
    digits = true;
  }
  if (!digits || value > 0x1ff || (negative && value != 0)) return -1;  // a negative number wraps far past 0x1ff
  return static_cast<int32_t>(value);
}

}  // namespace

// Only the sign of the result carries meaning. The end of either text decides before folding, so a
// prefix sorts first and a trailing blank still makes a difference.
int quav_name_compare(const char* a, const char* b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    if (!*p || !*q) return *p - *q;
    int d = fold(*p) - fold(*q);
    if (d) return d;
  }
}

int quav_key_lookup(int32_t* code, const char* name) {
  if (!name) return 0;
  // The exact pass covers every table before the tolerant one starts, so a loose match in an early
  // table cannot hide an exact one in a later table. " " matches the built-in entry for Space
  // exactly; "_" reaches the same entry in the second pass.
  if (find_name(code, name, std::strcmp) || find_name(code, name, quav_name_compare)) return 1;
  int32_t scan = hex_scan_code(name);
  if (scan < 0) return 0;
  *code = QUAV_KEY_BASE + scan;
  return 1;
}

const char* quav_key_name(int32_t code) {
  const auto& system = system_names();
  // Comes before the range check, so a special code need not lie in the key range.
  for (const named_code& s : special_names)
    if (s.code == code) return quav_intern(s.name);
  if (code < QUAV_KEY_BASE || code > QUAV_KEY_LAST) return nullptr;
  int32_t scan = code - QUAV_KEY_BASE;
  // The system's name wins: 0x1d gives "Ctrl", not "Left Ctrl", and both read back as 0x1d.
  if (system[static_cast<size_t>(scan)][0]) return system[static_cast<size_t>(scan)];
  for (const named_code& b : builtin_key_names)
    if (b.code == scan) return quav_intern(b.name);
  char hex[16];
  // 0x55, which no table lists, becomes "0x55" and reads back through hex_scan_code. The array is
  // local, so the interned copy is returned, or null when there is no memory for it.
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(scan));
  return quav_intern(hex);
}
