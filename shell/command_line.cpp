// The command line: matching one option, and the option table applied in its order.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/cpu_mmx.h"
#include "bike/dirt_spray.h"
#include "bike/wheel_ruts.h"
#include "editor/editor_services.h"
#include "graphics/gl_probe.h"
#include "graphics/model_lod.h"
#include "graphics/texture_cache.h"
#include "platform/quav_log.h"
#include "shell/config_values.h"
#include "shell/run_options.h"
#include "shell/shell_services.h"
#include "shell/text_numbers.h"
#include "terrain/ground_settings.h"

// Turns the argument list into settings. options_parse moves one cursor over the arguments, and at
// each step apply_one_option tries the known options in a fixed order through match_option, which
// steps past whatever it takes. An argument that no option takes is either the one file to play or
// an error. Values go straight into run_options and into settings of other modules, so options
// applied before a failure stay applied.
run_options_record run_options;

void run_options_reset() {
  // Has to come first: it wipes the whole record, so the defaults below would be lost if it ran
  // after them.
  run_options = {};
  run_options.sound = 1;
  run_options.show_paused_text = 1;
  run_options.show_hud = 1;
  run_options.colour_bits = 16;
  run_options.chase_center[0] = 0.0f;
  run_options.chase_center[1] = 2.52f;
  run_options.chase_center[2] = 0.52f;
}

namespace {

// Stores the defaults during static initialization. run_options is defined earlier in the same
// file, so it is already constructed when this constructor writes to it.
struct run_options_defaults {
  run_options_defaults() { run_options_reset(); }
} const defaults_set;

void consume(option_cursor* c) {
  --c->remaining;
  ++c->next;
}

}  // namespace

// A null value asks for a plain flag, which must equal name exactly. Otherwise "--width 800" and
// "--width=800" both match "--width": in the second form n is 7, a[7] is '=' and *value points at
// "800". The cursor moves on a match and also past "--"; on any other 0 it stays put for the next
// attempt.
int match_option(option_cursor* c, const char* name, const char** value) {
  if (c->remaining <= 0 || c->options_ended) return 0;
  const char* a = *c->next;
  if (!value) {
    if (std::strcmp(a, name) != 0) return 0;
    consume(c);
    return 1;
  }
  // Flag queries pass "--" by, so the first query with a value swallows it. From then on
  // options_ended makes each query return 0, and options_parse takes the following arguments as
  // files.
  if (std::strcmp(a, "--") == 0) {
    c->options_ended = 1;
    consume(c);
    return 0;
  }
  if (std::strcmp(a, name) == 0) {
    consume(c);
    *value = nullptr;
    // As the last argument the option still matches, but with a null value that the caller has to
    // expect. The following argument is taken whatever it looks like: "--track --editor" names a
    // track "--editor".
    if (c->remaining > 0) {
      *value = *c->next;
      consume(c);
    }
    return 1;
  }
  size_t n = std::strlen(name);
  // The '=' test keeps a name from matching a longer option that merely begins with it, such as
  // "--detail" against "--detailed".
  if (std::strncmp(a, name, n) == 0 && a[n] == '=') {
    *value = a + n + 1;
    consume(c);
    return 1;
  }
  return 0;
}

namespace {

// One pass over the table: 1 when an option matched (result set to its outcome), 0 when none did.
int apply_one_option(option_cursor* c, options_result* result) {
  const char* v = nullptr;
  // Returns 1 because the option was recognized; the failure travels in *result. With 0,
  // options_parse would go on to treat the next argument as a file.
  auto bad = [&](const char* option) {
    std::fprintf(stderr, "Bad arg for %s\n", option);
    *result = OPTIONS_FAIL;
    return 1;
  };
  // Numbers outside lo..hi are pulled to the nearer limit, not refused: "--fake-loss 150" stores
  // 100.
  auto read_int = [&](const char* option, int32_t lo, int32_t hi, int32_t* out) {
    int32_t n = 0;
    if (!text_scan_int(v, &n)) return bad(option);
    *out = std::clamp(n, lo, hi);
    return 1;
  };
  auto read_float = [&](const char* option, float* out) {
    float f = 0;
    if (!text_scan_float(v, &f)) return bad(option);
    *out = f;
    return 1;
  };
  *result = OPTIONS_RUN;

  if (match_option(c, "--fugly", nullptr)) return run_options.flat_shading = 1, 1;
  // The comma stores the setting and then yields 1. Without it this line would return the stored 0
  // and look like no match.
  if (match_option(c, "--nosound", nullptr)) return run_options.sound = 0, 1;
  if (match_option(c, "--novertexarrays", nullptr)) return no_vertex_arrays = 1, 1;
  if (match_option(c, "--learn", nullptr)) return run_options.learning_enabled = 1, 1;
  if (match_option(c, "--nolearn", nullptr)) return run_options.learning_enabled = 0, 1;
  if (match_option(c, "--nommx", nullptr)) {
    if (cpu_mmx) quav_log("Ignoring MMX\n");
    cpu_mmx = 0;
    return 1;
  }
  if (match_option(c, "--debug", nullptr)) return verbose_level = 1, 1;
  if (match_option(c, "--super-debug", nullptr)) return verbose_level = 2, 1;
  if (match_option(c, "--practice", nullptr)) return run_options.practice_mode = 1, 1;
  if (match_option(c, "--warp", nullptr)) return run_options.warp = 1, 1;
  if (match_option(c, "--texture-detail", &v)) {
    // The number goes through a local so that both settings change together or not at all. Order
    // on the command line counts: "--texture-detail 2 --ground-texture-detail 0" ends with 2 and
    // 0, the reverse order with 2 and 2.
    int32_t n = 0;
    read_int("--texture-detail", 0, 4, &n);
    if (*result == OPTIONS_RUN) texture_reduction = ground_texture_skip = n;
    return 1;
  }
  if (match_option(c, "--ground-texture-detail", &v)) return read_int("--ground-texture-detail", 0, 4, &ground_texture_skip);
  if (match_option(c, "--roostfrequency", &v)) return read_int("--roostfrequency", 0, 1000, &roost_frequency);
  if (match_option(c, "--erode", &v)) {
    float f = 0;
    read_float("--erode", &f);
    if (*result == OPTIONS_RUN) erode_amount = std::clamp(f, 0.0f, 100.0f);
    return 1;
  }
  if (match_option(c, "--detail", &v)) return read_float("--detail", &ground_detail_tolerance);
  if (match_option(c, "--max-detail-distance", &v)) {
    // The number is checked and then dropped, so a malformed one still ends the parse.
    float ignored = 0;
    return read_float("--max-detail-distance", &ignored);
  }
  if (match_option(c, "--lod-scale", &v)) {
    float f = 0;
    read_float("--lod-scale", &f);
    // The lower limit keeps the scale above zero; a given 0 becomes 0.000001.
    if (*result == OPTIONS_RUN) lod_scale = std::clamp(f, 0.000001f, 1000000.0f);
    return 1;
  }
  if (match_option(c, "--lod-bias", &v)) return read_float("--lod-bias", &lod_bias);
  if (match_option(c, "--lock-fps", &v)) {
    double f = 0;
    if (!text_scan_double(v, &f)) return bad("--lock-fps");
    run_options.lock_fps = f;
    return 1;
  }
  if (match_option(c, "--fake-lag", &v)) {
    double f = 0;
    if (!text_scan_double(v, &f)) return bad("--fake-lag");
    // 250 becomes 0.25, and anything from 1000 up becomes 1.0.
    run_options.fake_lag = std::clamp(f / 1000.0, 0.0, 1.0);
    return 1;
  }
  if (match_option(c, "--fake-loss", &v)) return read_int("--fake-loss", 0, 100, &run_options.fake_loss);
  if (match_option(c, "--record-audio", &v)) return run_options.record_audio = v, 1;
  if (match_option(c, "--record-video", nullptr)) return run_options.record_video = 1, 1;
  if (match_option(c, "--rotate-lineup", &v)) return text_scan_int(v, &run_options.lineup_rotation), 1;
  if (match_option(c, "--editor", nullptr)) return editor_enabled = 1, 1;
  if (match_option(c, "--hidden-pause", nullptr)) return run_options.show_paused_text = 0, 1;
  if (match_option(c, "--hidden-hud", nullptr)) return run_options.show_hud = 0, 1;
  if (match_option(c, "--bikes", &v)) {
    // The value is consumed all the same, so the 5 of "--bikes 5" is not left behind to be read as
    // a file name.
    std::fprintf(stderr, "--bikes doesn't do anything anymore\n");
    return 1;
  }
  if (match_option(c, "--width", &v)) return text_scan_int(v, &config_values.xres), 1;
  if (match_option(c, "--height", &v)) return text_scan_int(v, &config_values.yres), 1;
  // With nothing after the option v is null and the setting keeps its value; both branches yield
  // 1.
  if (match_option(c, "--depth", &v)) return v ? (run_options.colour_bits = text_atoi(v)), 1 : 1;
  if (match_option(c, "--draw-fps", &v)) return v ? (config_values.draw_fps = text_atoi(v)), 1 : 1;
  if (match_option(c, "--draw-time", &v)) return v ? (config_values.draw_time = text_atoi(v)), 1 : 1;
  if (match_option(c, "--draw-ping", &v)) return v ? (config_values.draw_ping = text_atoi(v)), 1 : 1;
  if (match_option(c, "--draw-render-stats", &v)) return v ? (config_values.draw_render_stats = text_atoi(v)), 1 : 1;
  if (match_option(c, "--accurate-skip", nullptr)) return run_options.accurate_skip = 1, 1;
  if (match_option(c, "--track", &v)) return run_options.start_track = v, 1;
  if (match_option(c, "--connect", &v)) {
    if (v && std::strncmp(v, "tarvex:", 7) == 0) v += 7;
    run_options.server_name = v;
    return 1;
  }
  if (match_option(c, "--password", &v)) return run_options.password = v, 1;
  if (match_option(c, "--chase-center", &v)) {
    float xyz[3];
    const char* p = v;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        if (*p != ',') return bad("--chase-center");
        ++p;
      }
      if (!text_scan_float(p, &xyz[i], &p)) return bad("--chase-center");
    }
    // Copied only once all three numbers and both commas were read, so "1,2" fails and leaves the
    // old centre whole.
    std::copy(xyz, xyz + 3, run_options.chase_center);
    return 1;
  }
  // Any result other than OPTIONS_RUN makes options_parse return at once, so later arguments are
  // not read.
  if (match_option(c, "--open-home", nullptr)) return *result = OPTIONS_OPEN_HOME, 1;
  if (match_option(c, "--glfinish", nullptr)) return run_options.gl_finish = 1, 1;
  if (match_option(c, "--print-orientation", nullptr)) return run_options.print_orientation = 1, 1;
  return 0;
}

}  // namespace

options_result options_parse(int32_t count, char** arguments) {
  // Each element is treated as an option or a file, so the array must start at the first real
  // argument. A negative count is taken as empty.
  option_cursor c = {std::max(count, 0), arguments, 0};
  while (c.remaining > 0) {
    options_result result = OPTIONS_RUN;
    if (apply_one_option(&c, &result)) {
      if (result != OPTIONS_RUN) return result;
      continue;
    }
    if (c.remaining <= 0) break;  // "--" was the last argument
    const char* a = *c.next;
    consume(&c);
    // After "--" a leading dash is allowed, so "-- -x" takes "-x" as the file.
    if (a[0] == '-' && !c.options_ended) {
      std::fprintf(stderr, "bad option '%s'\n", a);
      return OPTIONS_FAIL;
    }
    if (run_options.demo_to_play) {
      std::fprintf(stderr, "Too many files!\n");
      return OPTIONS_FAIL;
    }
    // Keeps a pointer into the argument array, which must therefore outlive run_options.
    run_options.demo_to_play = a;
  }
  // A server wins over a track in whichever order the two were given.
  if (run_options.server_name) run_options.start_track = nullptr;
  return OPTIONS_RUN;
}
