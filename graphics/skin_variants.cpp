// Skin variants: deriving a variant model name from a skin's file name and loading the model a skin asks for.
#include "graphics/skin_variants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/message_line.h"
#include "base/xmalloc.h"
#include "graphics/model_cache.h"

namespace {

// The length plus one takes the terminating zero along. The caller owns the block and releases it
// with std::free, as skin_model_load does.
char* copy_text(const std::string& text) {
  char* out = static_cast<char*>(xmalloc(text.size() + 1));
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

void warn_one(const char* name) {
  char text[1000];
  std::snprintf(text, sizeof text, "Warning: Can't load %.900s", name);
  show_message(text);
}

}  // namespace

// Model "bikes/a.qm" with skin "skins/x-red-2.png" and extension ".qm" gives "bikes/a-red.qm": the
// first hyphen is kept, the second is not.
char* skin_variant_name(const char* model_name, const char* skin_name, const char* extension) {
  const char* dot = std::strrchr(model_name, '.');
  // A slash after the last dot puts that dot in a folder name, as in "a.b/c", so there is no
  // extension to cut off.
  if (!dot || std::strchr(dot, '/')) return nullptr;
  const char* slash = std::strrchr(skin_name, '/');
  const char* file = slash ? slash + 1 : skin_name;
  const char* first = std::strchr(file, '-');
  if (!first) return nullptr;
  const char* second = std::strchr(first + 1, '-');
  if (!second) return nullptr;
  return copy_text(std::string(model_name, dot) + std::string(first, second) + extension);
}

model_record* skin_model_load(const char* model_name, const char* skin_name, int warn) {
  char* variant = skin_name ? skin_variant_name(model_name, skin_name, ".qm") : nullptr;
  if (!variant) {
    model_record* model = model_load(model_name);
    if (!model && warn) warn_one(model_name);
    return model;
  }
  model_record* model = model_load(variant);
  if (!model) {
    // A variant name exists only when skin_name is not null, so it can be searched here.
    const char* skin_slash = std::strrchr(skin_name, '/');
    if (skin_slash) {
      const char* variant_slash = std::strrchr(variant, '/');
      // Reduces the variant to a bare file name, dropping its folders or, without any, a leading
      // '@'. So "bikes/a-red.qm" with skin "skins/x-red-2.png" is tried next as "skins/a-red.qm".
      const char* own = variant_slash ? variant_slash + 1 : (variant[0] == '@' ? variant + 1 : variant);
      std::string beside = std::string(skin_name, skin_slash + 1) + own;
      model = model_load(beside.c_str());
      if (!model && warn) {
        char text[1000];
        // Two names cut to 450 bytes each leave room for the fixed words in the 1000-byte buffer.
        std::snprintf(text, sizeof text, "Warning: Can't load %.450s or %.450s", variant, beside.c_str());
        show_message(text);
      }
    } else if (warn) {
      warn_one(variant);
    }
  }
  std::free(variant);
  return model;
}
