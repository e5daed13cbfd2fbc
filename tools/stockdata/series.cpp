// The stock points series: three events on "rabbithill", two motos making the first meeting and a final the second.
#include <string>

#include "tools/stockdata/stock_assets.h"

namespace {

// Points by place for the 40 places of a table: the first places as given, then one point less a place down to 0.
std::string point_table(std::initializer_list<int> top) {
  std::string text;
  int last = 0, written = 0;
  for (int p : top) {
    text += std::to_string(p) + (++written % 20 == 0 ? "\n" : " ");
    last = p;
  }
  while (written < 40) {
    last = last > 0 ? last - 1 : 0;
    text += std::to_string(last) + (++written % 20 == 0 ? "\n" : " ");
  }
  return text;
}

}  // namespace

int write_series(stock_output* out) {
  const std::string finish = point_table({25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10});
  const std::string meeting = point_table({50, 44, 40, 36, 32, 30, 28, 26, 24, 22, 20});
  const std::string no_meeting = point_table({0});
  // Title; robot entrants and their skill; their race numbers; the events, each with its title, track, minutes
  // and laps, 40 finishing points and 40 meeting points (a first value of 0 leaves the meeting open).
  std::string text =
      "\"Rabbit Hill Cup\"\n"
      "7 Novice\n"
      "21 34 47 52 68 75 89\n"
      "3\n";
  text += "\"Moto 1\" rabbithill 0 1\n" + finish + no_meeting;
  text += "\"Moto 2\" rabbithill 0 1\n" + finish + meeting;
  text += "\"Final\" rabbithill 0 2\n" + finish + meeting;
  return stock_write_text(out, "series/rabbit_hill_cup.series", text);
}
