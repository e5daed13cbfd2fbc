// The platform options: "[name:value]" entries of QUAV_OPTIONS, read once and queried by name.
#include "platform/quav_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/quav_log.h"

namespace {

bool options_read = false;
std::string options_text;  // QUAV_OPTIONS as it was at the first query; empty when unset

// The text after "[name:" of the first entry for name, or null.
const char* option_value(const char* name) {
  if (!options_read) {
    const char* env = std::getenv("QUAV_OPTIONS");
    options_text = env ? env : "";
    options_read = true;
  }
  std::string key = "[";
  key.append(name, strnlen(name, 60));
  key += ':';
  size_t at = options_text.find(key);
  if (at == std::string::npos) return nullptr;
  return options_text.c_str() + at + key.size();
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

int quav_option_bool(const char* name, int default_value) {
  const char* value = option_value(name);
  if (!value) return default_value;
  if (starts_with(value, "yes]") || starts_with(value, "on]")) return 1;
  if (starts_with(value, "no]") || starts_with(value, "off]")) return 0;
  quav_log("unrecognized setting for %s\n", name);
  return default_value;
}

int32_t quav_option_int(const char* name, int32_t default_value) {
  const char* p = option_value(name);
  if (!p) return default_value;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    quav_log("unrecognized setting for %s\n", name);
    return default_value;
  }
  int64_t value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (value <= INT32_MAX) value = value * 10 + (*p - '0');  // saturates below; extra digits cannot overflow
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<int32_t>(value);
}

void quav_options_reload() {
  options_read = false;
  options_text.clear();
}
