// Control names: key names with their loose and hexadecimal forms, aliases, display names read back.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/quav_control.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_intern.h"
#include "platform/quav_keys.h"

namespace {

struct NameCase {
  const char* name;
  int32_t code;  // 0: not found
  friend std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << '"' << c.name << "\" gives 0x" << std::hex << c.code << std::dec;
  }
};

class ControlLookup : public testing::TestWithParam<NameCase> {};

int32_t lookup(const char* name) {
  int32_t code = 0;
  return quav_control_lookup(nullptr, &code, name) ? code : 0;
}

}  // namespace

TEST_P(ControlLookup, FindsTheCode) { EXPECT_EQ(lookup(GetParam().name), GetParam().code) << GetParam().name; }

INSTANTIATE_TEST_SUITE_P(
    Names, ControlLookup,
    testing::Values(NameCase{"Left Shift", 0x102a}, NameCase{"left shift", 0x102a}, NameCase{"LEFT_SHIFT", 0x102a},
                    NameCase{"Left  Shift", 0},  // two blanks are not one
                    NameCase{"left\tshift", 0x102a}, NameCase{"Space", 0x1039}, NameCase{" ", 0x1039},
                    NameCase{"Close", 0xDEAD}, NameCase{"mouse_left", 0x2000}, NameCase{"Mouse Right", 0x2002},
                    // the names the menus resolve
                    NameCase{"up", 0x1148}, NameCase{"down", 0x1150}, NameCase{"left", 0x114b},
                    NameCase{"right", 0x114d}, NameCase{"enter", 0x101c}, NameCase{"keypad enter", 0x111c},
                    NameCase{"esc", 0x1001}, NameCase{"pause", 0x1045}, NameCase{"page up", 0x1149},
                    NameCase{"page down", 0x1151}, NameCase{"Right Ctrl", 0x111d}, NameCase{"Keypad 7", 0x1047},
                    // the system's names come before the built-in rows
                    NameCase{"M", 0x1032}, NameCase{"N", 0x1031},
                    // hexadecimal scan codes up to 0x1ff
                    NameCase{"0x2a", 0x102a}, NameCase{"0x0", 0x1000}, NameCase{"0x1ff", 0x11ff}, NameCase{"0x200", 0},
                    NameCase{"0x-1", 0}, NameCase{"0x100000001", 0}, NameCase{"0xffffffff0000002a", 0},
                    NameCase{"0x-fffffffffffffffe", 0},
                    // no such control
                    NameCase{"", 0}, NameCase{"Hyper", 0}, NameCase{"Joystick1 button 1", 0},
                    NameCase{"Joystick1.key[0]", 0}));

TEST(ControlNames, EveryKeyCodeReadsBackFromItsDisplayName) {
  for (int32_t code = 0x1000; code <= 0x11ff; ++code) {
    const char* name = quav_control_name(nullptr, code);
    ASSERT_NE(name, nullptr) << std::hex << code;
    EXPECT_EQ(lookup(name), code) << std::hex << code << " '" << name << "'";
  }
}

TEST(ControlNames, DisplayNamesOfSpecialCodesAndNone) {
  EXPECT_STREQ(quav_control_name(nullptr, 0x1039), "Space");
  EXPECT_STREQ(quav_control_name(nullptr, 0x2000), "Mouse Left");
  EXPECT_STREQ(quav_control_name(nullptr, 0xDEAD), "Close");
  EXPECT_STREQ(quav_control_name(nullptr, 0x1055), "0x55");  // a scan code without a name
  EXPECT_EQ(quav_control_name(nullptr, 'a'), nullptr);       // characters have none
  EXPECT_EQ(quav_control_name(nullptr, 0x2003), nullptr);
  EXPECT_EQ(quav_control_name(nullptr, 0x12340001), nullptr);  // a button of no device
  // Display names are interned: the same text each time.
  EXPECT_EQ(quav_control_name(nullptr, 0x1055), quav_control_name(nullptr, 0x1055));
}

TEST(ControlNames, LooseComparison) {
  EXPECT_EQ(quav_name_compare("left_shift", "Left Shift"), 0);
  EXPECT_EQ(quav_name_compare("A\tB\nC\rD\vE\fF", "a b c d e f"), 0);
  EXPECT_NE(quav_name_compare("Left  Shift", "Left Shift"), 0);
  EXPECT_LT(quav_name_compare("Tab", "Tabs"), 0);
  EXPECT_GT(quav_name_compare("b", "A"), 0);
  EXPECT_GT(quav_name_compare("\xe9", "e"), 0);  // bytes compare unsigned
}

TEST(ControlAliases, FirstTargetStaysAndAliasesResolveOneStep) {
  EXPECT_EQ(quav_alias_add("test-fire", "Right Ctrl"), 1);
  EXPECT_EQ(quav_alias_add("test-fire", "Space"), 0);
  EXPECT_STREQ(quav_alias_lookup("test-fire"), "Right Ctrl");
  EXPECT_EQ(lookup("test-fire"), 0x111d);

  EXPECT_EQ(quav_alias_add("test-fire-2", "test-fire"), 1);
  EXPECT_EQ(lookup("test-fire-2"), 0);  // an alias of an alias is not followed
  EXPECT_EQ(lookup("Test-Fire"), 0);    // aliases compare exactly

  const char* plain = "not an alias";
  EXPECT_EQ(quav_alias_lookup(plain), plain);
}

TEST(QuavIntern, OneCopyPerText) {
  std::string a = "Joystick1 axis 0", b = "Joystick1 axis 0";
  const char* first = quav_intern(a.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, a.c_str());
  EXPECT_EQ(quav_intern(b.c_str()), first);
  EXPECT_STREQ(quav_intern("Joystick1 axis 1"), "Joystick1 axis 1");
  EXPECT_EQ(quav_intern(""), quav_intern(""));
  EXPECT_EQ(quav_intern(a.c_str()), first);  // still found after later texts went in around it
}
