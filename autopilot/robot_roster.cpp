// The robot roster, the personalities and the old bike names.
#include "autopilot/robot_roster.h"

#include <cstring>

#include "bike/bike_record.h"
#include "platform/quav_log.h"

namespace {

// Variant 0 is null, so a rider with that look has no gear or helmet texture named in his row.
constexpr const char* BODIES[] = {nullptr, "@rider_body-alt1.png", "@rider_body-alt2.png", "@rider_body-alt3.png"};
constexpr const char* HEADS[] = {nullptr, "@rider_head-alt1.png", "@rider_head-alt2.png", "@rider_head-alt3.png"};
// Body and head variants of numbers 20..79 (0 = none).
constexpr int8_t LOOKS[60][2] = {
    {1, 1}, {2, 2}, {3, 3}, {1, 0}, {1, 0}, {2, 1}, {3, 2}, {1, 2}, {1, 3}, {2, 1},  // 20-29
    {3, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 1}, {1, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1},  // 30-39
    {1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 2}, {2, 3}, {3, 1}, {0, 1}, {1, 3}, {2, 1},  // 40-49
    {3, 2}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 1}, {1, 2}, {2, 3}, {3, 1}, {0, 0},  // 50-59
    {1, 3}, {2, 1}, {3, 2}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 2}, {2, 3},  // 60-69
    {3, 1}, {0, 1}, {1, 3}, {2, 1}, {3, 2}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}}; // 70-79

// Both ends of a band are included.
struct band {
  int32_t first, last;
  const char* personality;
  const char* bike;
};
// The bands cover 20 to 99 without gap or overlap. A number left out would keep a null bike, which
// skin_of compares as a string from 80 on.
constexpr band BANDS[] = {
    {20, 24, "charger", "kx125"},   {25, 29, "charger", "yz125"},  {30, 34, "charger", "cr125"},
    {35, 39, "charger", "rm125"},   {40, 44, "steady", "crf250"},  {45, 49, "steady", "kx250f"},
    {50, 53, "steady", "rmz250"},   {54, 58, "steady", "yz250f"},  {59, 59, "steady", "yz250f_se(2006)"},
    {60, 64, "charger", "crf250"},  {65, 69, "charger", "kx250f"}, {70, 74, "charger", "rmz250"},
    {75, 78, "charger", "yz250f"},  {79, 79, "charger", "yz250f_se(2006)"}, {80, 84, "cruiser", "crf250"},
    {85, 89, "cruiser", "kx250f"},  {90, 94, "cruiser", "yz250f"}, {95, 99, "cruiser", "rmz250"}};

// Entry i must be the text of 20 + i, as the rows are filled by that index. The literals last for
// the whole run, so the rows can keep the bare pointers.
constexpr const char* NUMBERS[ROBOT_ROSTER_ROWS] = {
    "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35",
    "36", "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50", "51",
    "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63", "64", "65", "66", "67",
    "68", "69", "70", "71", "72", "73", "74", "75", "76", "77", "78", "79", "80", "81", "82", "83",
    "84", "85", "86", "87", "88", "89", "90", "91", "92", "93", "94", "95", "96", "97", "98", "99"};

// Skins of the 125 riders 23, 27, 31, 35 and of 80..99 (variant 1 on even, 2 on odd numbers).
const char* skin_of(int32_t number, const char* bike) {
  switch (number) {
    case 23: return "@kx125-alt1.png";
    case 27: return "@yz125-alt1.png";
    case 31: return "@cr125-alt1.png";
    case 35: return "@rm125-alt1.png";
    default: break;
  }
  if (number < 80) return nullptr;
  static const char* const skins[4][2] = {{"@crf250-alt1.png", "@crf250-alt2.png"},
                                          {"@kx250f-alt1.png", "@kx250f-alt2.png"},
                                          {"@yz250f-alt1.png", "@yz250f-alt2.png"},
                                          {"@rmz250-alt1.png", "@rmz250-alt2.png"}};
  // A bike that matches none of the three names takes the last row, so a new bike in the bands
  // from 80 up needs its own row and test here. Number 87 rides a kx250f and is odd, which gives
  // "@kx250f-alt2.png".
  const int32_t b = std::strcmp(bike, "crf250") == 0 ? 0 : std::strcmp(bike, "kx250f") == 0 ? 1
                    : std::strcmp(bike, "yz250f") == 0 ? 2 : 3;
  return skins[b][number & 1];
}

// The four numbers named here are the same ones that get a skin of their own in skin_of, so change
// both together.
const char* wheels_of(int32_t number) {
  if (number == 23 || number == 27 || number == 31 || number == 35) return "@wheels-alt1.png";
  if (number < 80) return nullptr;
  return number & 1 ? "@wheels-alt2.png" : "@wheels-alt1.png";
}

struct roster_table {
  robot_roster_row rows[ROBOT_ROSTER_ROWS];
  // The empty initialiser zeroes the rows first, so whatever the loop does not set stays null.
  roster_table() : rows() {
    for (int32_t i = 0; i < ROBOT_ROSTER_ROWS; ++i) {
      const int32_t number = 20 + i;
      robot_roster_row& r = rows[i];
      r.number = NUMBERS[i];
      for (const band& b : BANDS)
        if (number >= b.first && number <= b.last) r.personality = b.personality, r.bike = b.bike;
      // LOOKS ends at number 79, so the test also keeps i inside the table. From 80 on body and
      // head share one variant: 83 is odd and takes 2 for both.
      const int32_t body = number < 80 ? LOOKS[i][0] : (number & 1 ? 2 : 1);
      const int32_t head = number < 80 ? LOOKS[i][1] : (number & 1 ? 2 : 1);
      r.gear = BODIES[body];
      r.helmet = HEADS[head];
      // Needs r.bike, so it must come after the search through the bands.
      r.skin = skin_of(number, r.bike);
      r.wheels = wheels_of(number);
    }
  }
};

}  // namespace

robot_roster_row robot_roster[ROBOT_ROSTER_ROWS];
namespace {
// The roster is filled while this file's static objects are set up. Static initialisers in other
// files may run earlier and would then find the rows still zero, so read the roster only after
// start-up.
const bool roster_filled = [] {
  const roster_table t;
  for (int32_t i = 0; i < ROBOT_ROSTER_ROWS; ++i) robot_roster[i] = t.rows[i];
  return true;
}();
}  // namespace

// A bike stores the index of its row here, so the order matters: row 1 is the fallback, and row 0
// cannot be chosen by name.
const personality_row personalities[PERSONALITY_ROWS] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},   {"steady", 0, 0, 1.0f, 0.2f, 0.4f}, {"charger", 2, 1, 10.0f, 0.2f, 0.4f},
    {"cruiser", 1, 0, 10.0f, 0.0f, 0.1f}, {"tester", 3, 3, 1.0f, 0.2f, 0.4f}};

// Only whole names match, so "yz250f" becomes "yz250f(2008)" while "yz250f_se(2006)" comes back as
// it is. An unmatched name returns the caller's own pointer, which lives only as long as the
// caller's string.
const char* bike_name_alias(const char* name) {
  static const char* const aliases[4][2] = {{"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"},
                                            {"rmz250", "rmz250(2008)"}, {"yz250f", "yz250f(2008)"}};
  if (!name) return name;
  for (const auto& a : aliases)
    if (std::strcmp(name, a[0]) == 0) return a[1];
  return name;
}

void set_autopilot_personality(bike_record* bike, const char* name) {
  // Starts at 1, so asking for "empty" ends in the fallback like an unknown or null name.
  for (int32_t i = 1; i < PERSONALITY_ROWS; ++i)
    if (name && std::strcmp(name, personalities[i].name) == 0) {
      bike->personality = i;
      return;
    }
  quav_log("auto pilot personality '%s' not found\n", name ? name : "");
  // Falls back to "steady", so the bike leaves with a usable row whatever name was given.
  bike->personality = 1;
}
