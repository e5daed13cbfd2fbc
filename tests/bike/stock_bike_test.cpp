// The stock bike table: lookup, the rules every row keeps, and the setup display conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "bike/stock_bike.h"

TEST(StockBike, FindIsExactAndCaseSensitive) {
  // A row of -1 marks a name that must not be found. The other cases compare addresses, so the
  // lookup has to return a pointer into the table itself, and moving a row breaks these indices.
  struct Case { const char* name; int row; };
  const Case cases[] = {{"crf450(2013)", 0}, {"rs50yz", 44},        {"yz250f_se(2006)", 40}, {"CRF450(2013)", -1},
                        {"crf450", -1},      {"", -1},              {"crf450(2013) ", -1}};
  for (const Case& c : cases) {
    const stock_bike* b = stock_bike_find(c.name);
    EXPECT_EQ(b, c.row < 0 ? nullptr : &stock_bike_table[c.row]) << '"' << c.name << '"';
  }
}

TEST(StockBike, TableKeepsItsRules) {
  std::set<std::string> names;
  // Rows named here must have six gears and every other row five, so a new six-speed bike has to
  // be added to this set.
  const std::set<std::string> six_speed = {"kx125",  "rm125",  "yz125",  "125sx",        "rs50cr",
                                           "rs50kx", "rs50rm", "rs50yz", "250sxf(2009)", "250sxf(2013)"};
  for (int i = 0; i < STOCK_BIKE_COUNT; ++i) {
    const stock_bike& b = stock_bike_table[i];
    ASSERT_NE(b.name, nullptr);
    EXPECT_TRUE(names.insert(b.name).second) << b.name;
    // Counting stops at the first ratio that is not positive. Row 0 holds -1 in its sixth slot and
    // counts as five; a six-speed row has no such end mark, so the limit of 6 stops the read.
    int gears = 0;
    while (gears < 6 && b.gear_ratio[gears] > 0) ++gears;
    EXPECT_EQ(gears, six_speed.count(b.name) ? 6 : 5) << b.name;
    // The minimum is the larger number because the oil level falls as the setting rises: row 0
    // shows 127 mm at 0 and 76.2 mm at 1.
    EXPECT_GT(b.fork_oil_min, b.fork_oil_max) << b.name;
    EXPECT_EQ(b.torque_open[0] > 0, true) << b.name;
    float peak = 0;
    for (float t : b.torque_open) peak = t > peak ? t : peak;
    if (std::strcmp(b.bike_class, "50") == 0) {
      EXPECT_NEAR(peak, 4.3f, 0.2f) << b.name;
      EXPECT_EQ(b.drive_stiffness, 1200.0f);
      EXPECT_EQ(b.drive_damping, 1.0f);
    } else {
      EXPECT_EQ(b.drive_stiffness, 7500.0f);
      EXPECT_EQ(b.drive_damping, 0.75f);
    }
    EXPECT_STREQ(b.rider_shape, "@generic_rider.shp");
    EXPECT_EQ(b.rest_pose[8][1], -0.88f);
  }
  // One extra row with a null name follows the counted ones, so the table can also be walked
  // without the count.
  EXPECT_EQ(stock_bike_table[STOCK_BIKE_COUNT].name, nullptr);
  EXPECT_STREQ(stock_bike_table[5].bike_class, "250f");   // 350sxf(2013)
  EXPECT_STREQ(stock_bike_table[11].bike_class, "450f");  // 350sxf(2011)
  EXPECT_EQ(stock_bike_table[5].engine_inertia, 0.0068359375f);
  EXPECT_EQ(stock_bike_table[5].frame_mass, 4.735f);
  EXPECT_EQ(stock_bike_find("rm125")->max_rpm, 13750.0f);
  EXPECT_EQ(stock_bike_find("rs50rm")->max_rpm, 13750.0f);
  // Model and texture names can't be built from the row name: this bike has its own texture but
  // shares a frame model, and rs50kx borrows the kx125 side plates.
  EXPECT_STREQ(stock_bike_find("yz250f_se(2006)")->bike_texture, "@yz250f_se.png");
  EXPECT_STREQ(stock_bike_find("yz250f_se(2006)")->frame_model, "@yz250f_frame.qm");
  EXPECT_STREQ(stock_bike_find("rs50kx")->side_plates_model, "@kx125_side_plates.qm");
}

TEST(StockBike, FirstRowAsMeasured) {
  const stock_bike& b = stock_bike_table[0];
  EXPECT_STREQ(b.frame_model, "@crf450v2013_frame.qm");
  EXPECT_STREQ(b.bike_texture, "@crf450v2013.png");
  EXPECT_EQ(b.torque_closed[3], 0.0f);
  EXPECT_EQ(b.torque_closed[4], -1.0f);
  EXPECT_EQ(b.torque_closed[49], -23.0f);
  EXPECT_EQ(b.torque_open[14], 31.0f);
  EXPECT_EQ(b.torque_open[24], 0.0f);
  EXPECT_EQ(b.torque_open[25], -10.0f);
  EXPECT_EQ(b.torque_open[49], -34.0f);
  EXPECT_EQ(b.gear_ratio[5], -1.0f);
  EXPECT_EQ(stock_bike_countershaft_teeth(&b), 13.0f);
  EXPECT_EQ(stock_bike_rear_sprocket_teeth(&b), 48.0f);
}

TEST(StockBike, DisplayConversionsClampTheSetting) {
  const stock_bike* b = &stock_bike_table[0];
  EXPECT_NEAR(stock_bike_fork_spring_kg_mm(b, 0.5f), 0.48f, 0.005f);
  EXPECT_NEAR(stock_bike_shock_spring_kg_mm(b, 0.5f), 5.70f, 0.005f);
  EXPECT_NEAR(stock_bike_fork_oil_level_mm(b, 0), 127.0f, 0.001f);
  EXPECT_NEAR(stock_bike_fork_oil_level_mm(b, 1), 76.2f, 0.001f);
  float (*const conversions[])(const stock_bike*, float) = {stock_bike_fork_spring_kg_mm, stock_bike_fork_preload_mm,
                                                            stock_bike_fork_oil_level_mm, stock_bike_shock_spring_kg_mm,
                                                            stock_bike_shock_preload_mm};
  // Exact equality holds because the setting is limited to 0..1 before it is converted, so -3
  // gives the result of 0 and 7 that of 1.
  for (auto convert : conversions) {
    EXPECT_EQ(convert(b, -3), convert(b, 0));
    EXPECT_EQ(convert(b, 7), convert(b, 1));
  }
}
