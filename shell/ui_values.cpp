// Setting a choice, a slider or a text field from text, as the configuration reader does.
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/ui.h"

int ui_choice_set_by_name(choice_setting* choice, const char* text) {
  if (!text || !choice->items) return 0;
  for (int32_t i = 0; i < choice->count; ++i)
    if (choice->items[i] && std::strcmp(choice->items[i], text) == 0) {
      choice->index = i;
      return 1;
    }
  return 0;
}

namespace {

// One number as "%f" reads it, in the C locale: blanks, a sign, digits with a point, an exponent; 0 when there is
// none, or when it is not finite (written "inf" or "nan", or beyond single precision).
int read_float(const char* text, float* value) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '+' || *p == '-') return 0;
  float v = 0.0f;
  const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), v, std::chars_format::general);
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  *value = negative ? -v : v;
  return 1;
}

}  // namespace

int ui_slider_set_from_string(slider_setting* slider, const char* text) {
  float v;
  if (!text || !read_float(text, &v)) return 0;
  if (v < static_cast<float>(slider->minimum))
    slider->value = slider->minimum;
  else if (v > static_cast<float>(slider->maximum))
    slider->value = slider->maximum;
  else
    slider->value = v;
  return 1;
}

int ui_text_field_set(text_setting* field, const char* text) {
  if (!text) text = "";
  const size_t capacity = static_cast<size_t>(field->max_length) + 1;
  const size_t n = strnlen(text, static_cast<size_t>(field->max_length));
  std::memcpy(field->buffer, text, n);
  std::memset(field->buffer + n, 0, capacity - n);
  if (field->cursor > static_cast<int32_t>(n)) field->cursor = static_cast<int32_t>(n);
  if (field->cursor < 0) field->cursor = 0;
  return 1;
}
