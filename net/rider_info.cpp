// The rider_info text written from the rider settings and read from the server, outside input made safe.
#include "net/rider_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/intern.h"
#include "graphics/font.h"
#include "net/net_client.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/texture_variants.h"

namespace {

constexpr size_t FIELD_MAX = 63;  // a text field of a rider description, like the name setting

const char* item_of(const choice_setting& c) {
  return c.items && c.index >= 0 && c.index < c.count ? c.items[c.index] : "";
}

const char* path_of(const texture_variant_list& l, const choice_setting& c) {
  if (c.index < 0 || size_t(c.index) >= l.paths.size() || !l.paths[size_t(c.index)]) return "";
  return l.paths[size_t(c.index)];
}

// Outside text cut to max characters, its escape sequences (as the text drawing reads them), other control
// characters and bytes above 126 dropped.
std::string clean(const char* from, const char* to, size_t max) {
  const std::string raw(from, size_t(to - from));  // terminated, for the escape rule (which stops at a 0 byte)
  const char* end = raw.c_str() + raw.size();
  std::string s;
  for (const char* p = raw.c_str(); p < end && s.size() < max;) {
    if (*p == '\033') {
      p = text_skip_escape(p);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(*p++);
    if (c >= 32 && c < 127) s.push_back(char(c));
  }
  return s;
}

// A texture name from the server: interned when it is a harmless "@" name, else null (the default).
const char* texture_name(const std::string& s) {
  if (s.size() < 2 || s[0] != '@') return nullptr;
  if (s[1] == '/' || s[1] == '\\' || s.find("..") != std::string::npos || s.find('\\') != std::string::npos)
    return nullptr;
  if (s.find(':') != std::string::npos) return nullptr;
  return intern_string(s.c_str());
}

}  // namespace

void net_format_rider_info(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const char* bike = item_of(bike_setting);
  const char* number = number_setting.buffer ? number_setting.buffer : "";
  const char* name = name_setting.buffer ? name_setting.buffer : "";
  const int n = std::snprintf(buffer, size, "%s|%s|%s|%s|%s\n%s\n%s", bike,
                              path_of(rider_body_variants, rider_texture_setting),
                              path_of(bike_variants, bike_texture_setting),
                              path_of(wheel_variants, wheel_texture_setting),
                              path_of(rider_head_variants, head_texture_setting), number, name);
  if (n < 0 || size_t(n) >= size) std::snprintf(buffer, size, "%s\n%s\n%s", bike, number, name);
}

void net_parse_rider_info(int32_t slot, const char* text, int32_t length) {
  if (slot < 0 || slot >= 160 || !text || length < 0) return;
  rider_description& d = net_client.riders[slot];
  const char* end = text + length;
  const char* line_end = static_cast<const char*>(std::memchr(text, '\n', size_t(length)));
  const char* first_end = line_end ? line_end : end;
  if (line_end) {
    const char* number = line_end + 1;
    const char* second = static_cast<const char*>(std::memchr(number, '\n', size_t(end - number)));
    const std::string num = clean(number, second ? second : end, 3);
    std::memset(d.number, 0, sizeof d.number);
    std::memcpy(d.number, num.data(), num.size());
    if (second) {
      const char* name = second + 1;
      const char* third = static_cast<const char*>(std::memchr(name, '\n', size_t(end - name)));
      d.name = intern_string(clean(name, third ? third : end, FIELD_MAX).c_str());
    }
  }
  // The first line: bike|gear|bike graphics|wheel graphics|helmet.
  const char* p = text;
  for (int32_t field = 0; field < 5; ++field) {
    const char* bar = static_cast<const char*>(std::memchr(p, '|', size_t(first_end - p)));
    const char* stop = bar ? bar : first_end;
    const std::string s = clean(p, stop, FIELD_MAX);
    switch (field) {
      case 0: d.bike = s.empty() ? nullptr : intern_string(s.c_str()); break;
      case 1: d.gear = texture_name(s); break;
      case 2: d.skin = texture_name(s); break;
      case 3: d.wheels = texture_name(s); break;
      default: d.helmet = texture_name(s); break;
    }
    if (!bar) break;
    p = bar + 1;
  }
}
