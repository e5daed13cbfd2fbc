// Every seed of the state-frame fuzz corpus decoded into a real bike on a flat terrain.
#include "bike_fixture.h"
#include "bike/rider_state_frame.h"
#include "fuzz/state_frame_harness.h"
#include "support/fuzz_corpus.h"

using StateFrameFuzzCorpus = bike_test;

TEST_F(StateFrameFuzzCorpus, EverySeedPosesARealBike) {
  terrain_ptr terrain = make_terrain();
  current_terrain = terrain.get();
  rider_state_height_origin = 0;  // the flat terrain's height, as the track loader would take it
  bike_ptr bike = make_bike();
  ASSERT_NE(bike, nullptr);
  fuzz_state_frame_bike() = bike.get();
  replay_fuzz_corpus("state_frame", fuzz_state_frame);
  fuzz_state_frame_bike() = nullptr;
  current_terrain = nullptr;
}
