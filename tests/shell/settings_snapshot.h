// Every setting record and plain value of the configuration as they were, put back when a test ends.
#pragma once
#include <string>
#include <vector>

#include "base/message_line.h"
#include "bike/bike_setup.h"
#include "shell/config_values.h"
#include "shell/settings.h"
#include "shell/ui.h"

// Every setting record and plain value as it was, put back when the test ends.
struct settings_snapshot {
  std::vector<double> sliders;
  std::vector<choice_setting> choices;  // whole: the run-time lists (tracks, demos, modes) come back too
  std::vector<std::string> texts;
  std::vector<control_binding> bindings;
  config_values_record values = config_values;
  int32_t lines = message_lines;
  bike_setup_settings_record setup = bike_setup_settings;  // what the records last pushed to the bike floor
  settings_snapshot() {
    for (int32_t i = 0; i < settings_table_count; ++i) {
      const setting_entry& e = settings_table[i];
      if (e.slider) sliders.push_back(e.slider->value);
      if (e.choice) choices.push_back(*e.choice);
      if (e.text) texts.push_back(e.text->buffer);
      if (e.binding) bindings.push_back(*e.binding);
    }
    for (const choice_setting& c : race_slot_settings) choices.push_back(c);
  }
  ~settings_snapshot() {
    size_t s = 0, c = 0, t = 0, b = 0;
    for (int32_t i = 0; i < settings_table_count; ++i) {
      const setting_entry& e = settings_table[i];
      if (e.slider) e.slider->value = sliders[s++];
      if (e.choice) *e.choice = choices[c++];
      if (e.text) ui_text_field_set(e.text, texts[t++].c_str());
      if (e.binding) *e.binding = bindings[b++];
    }
    for (choice_setting& r : race_slot_settings) r = choices[c++];
    config_values = values;
    message_lines = lines;
    bike_setup_settings = setup;
  }
};
