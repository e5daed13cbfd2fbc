// Interned names and file-name suffix swaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/intern.h"
#include "base/suffix.h"

// Interned texts are compared by pointer, since equal texts must share one stored copy whose
// address stays the same as more names are added. Suffix swaps are compared by text, with nullptr
// expected when the old suffix does not match exactly, case included.
TEST(Intern, EqualTextsShareOneCopy) {
  std::string a = "abc", b = "abc";
  const char* first = intern_string(a.c_str());
  EXPECT_NE(first, a.c_str());
  EXPECT_EQ(intern_string(b.c_str()), first);
  EXPECT_NE(intern_string("ABC"), first);
  EXPECT_STREQ(first, "abc");
  for (int i = 0; i < 100; ++i) intern_string(("name" + std::to_string(i)).c_str());  // past the first growth
  EXPECT_EQ(intern_string("abc"), first);
  EXPECT_EQ(intern_string("name50"), intern_string("name50"));
  EXPECT_EQ(intern_string(""), intern_string(""));
}

TEST(ReplaceSuffix, Cases) {
  struct Case { const char* text; const char* old_suffix; const char* new_suffix; const char* out; };
  // An empty old suffix matches at the end of the text, so the new one is simply appended.
  const Case cases[] = {
      {"bike/tank.png", ".png", "_norm.png", "bike/tank_norm.png"},
      {".png", ".png", "_norm.png", "_norm.png"},
      {"tank.PNG", ".png", "_norm.png", nullptr},
      {"png", ".png", "_spec.png", nullptr},
      {"tank.png", "", ".gz", "tank.png.gz"},
      {"tank.png", ".png", "", "tank"},
  };
  for (const Case& c : cases) {
    char* got = replace_suffix(c.text, c.old_suffix, c.new_suffix);
    if (!c.out) {
      EXPECT_EQ(got, nullptr) << c.text;
    } else {
      ASSERT_NE(got, nullptr) << c.text;
      EXPECT_STREQ(got, c.out);
    }
    // The result belongs to the caller; freeing nullptr does nothing, so both branches can end
    // here.
    std::free(got);
  }
}
