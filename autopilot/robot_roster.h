// The robot roster: 80 robot riders with their numbers, personalities, bikes and looks; the personalities; the old
// bike names of the roster and their stock names.
#pragma once
#include <cstdint>

struct bike_record;

constexpr int32_t ROBOT_ROSTER_ROWS = 80;
constexpr int32_t PERSONALITY_ROWS = 5;

struct robot_roster_row {
  const char* number;       // race number text "20".."99"
  const char* personality;  // personality name
  const char* bike;         // roster bike name (old names pass through bike_name_alias)
  const char* gear;         // rider body texture, null = the bike's default
  const char* helmet;       // rider head texture, null = default
  const char* skin;         // bike skin texture, null = default
  const char* wheels;       // wheels texture, null = default
};
extern robot_roster_row robot_roster[ROBOT_ROSTER_ROWS];  // tests may put other rows in

struct personality_row {
  const char* name;
  int32_t plan;               // route plan 0..2 preferred, 3 none (connection scores only)
  int32_t plan_when_leading;  // the same while leading by more than lead_seconds
  float lead_seconds;
  float start_delay_min;      // seconds of reaction after the gate drops, drawn between min and max
  float start_delay_max;
};
extern const personality_row personalities[PERSONALITY_ROWS];

// The stock bike name of a roster or demo bike name: the four old names map to their current ones.
const char* bike_name_alias(const char* name);
// Stores the index of the personality row 1..4 with that name; an unknown name is logged and gives row 1.
void set_autopilot_personality(bike_record* bike, const char* name);
