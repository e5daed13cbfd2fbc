// The standing flaggers' pictures and walk, and the lap board's picture by the leader's gates passed.
#include <gtest/gtest.h>

#include "scene/scene_frame.h"

namespace {

// Picture changes fall 0.1, 0.4 and 1 second after s, each boundary belonging to the later
// picture. Picture 3 lasts while the flagger walks, and 4 follows once the walk is complete.
TEST(StarterFlagger, PicturesAndWalkByTime) {
  const float s = 5.0f, walk = 2.0f;
  struct picture_case {
    float t;
    int32_t picture;
    // Fraction of the walk done, held within 0 to 1: at t = 7, one second into a two-second walk
    // gives 0.5.
    float walked;
  } cases[] = {
      {0.0f, 0, 0.0f},     {5.09f, 0, 0.0f},  {5.1f, 1, 0.0f}, {5.39f, 1, 0.0f}, {5.4f, 2, 0.0f},
      {5.99f, 2, 0.0f},    {6.0f, 3, 0.0f},   {7.0f, 3, 0.5f}, {8.0f, 4, 1.0f},  {100.0f, 4, 1.0f},
  };
  for (const picture_case& c : cases) {
    EXPECT_EQ(starter_flagger_picture(c.t, s, walk), c.picture) << c.t;
    EXPECT_FLOAT_EQ(starter_flagger_walk(c.t, s, walk), c.walked) << c.t;
  }
}

// Zero or negative durations must not be divided by: the fraction jumps from 0 to 1 at s + 1, so
// picture 3 is skipped.
TEST(StarterFlagger, AWalkOfNoDurationEndsTheMomentItBegins) {
  for (float duration : {0.0f, -3.0f}) {
    EXPECT_EQ(starter_flagger_walk(5.5f, 5.0f, duration), 0.0f);
    EXPECT_EQ(starter_flagger_walk(6.0f, 5.0f, duration), 1.0f);
    EXPECT_EQ(starter_flagger_picture(6.0f, 5.0f, duration), 4);
    EXPECT_EQ(starter_flagger_picture(5.5f, 5.0f, duration), 2);
  }
}

TEST(LapBoard, PictureByTheLeadersLap) {
  // Two first-lap steps, three steps a lap after that: gates 0 is lap 0; 1..3 lap 1; 4..6 lap 2; 7..9 lap 3.
  struct lap_case {
    const char* name;
    // The first three are step counts, while last and half are lap numbers. Gates 7 is lap 3, one
    // before last = 4, hence picture 2; gates 10 reaches lap 4, hence picture 3.
    int32_t gates, first, normal, last, half, picture;
  } cases[] = {
      {"first lap", 0, 2, 3, 4, 2, 0},
      {"second lap", 1, 2, 3, 4, 2, 0},
      {"half distance", 4, 2, 3, 4, 2, 1},
      {"last lap", 7, 2, 3, 4, 2, 2},
      {"final lap reached", 10, 2, 3, 4, 2, 3},
      {"final lap unset: the half-distance lap only", 4, 2, 3, 1000000, 2, 1},
      {"final lap unset, past half distance", 7, 2, 3, 1000000, 2, 0},
      {"no normal-lap steps: lap 1 after the first", 5, 2, 0, 3, 9, 0},
      {"no normal-lap steps, last lap 2", 5, 2, 0, 2, 9, 2},
  };
  for (const lap_case& c : cases)
    EXPECT_EQ(lap_board_picture(c.gates, c.first, c.normal, c.last, c.half), c.picture) << c.name;
}

}  // namespace
