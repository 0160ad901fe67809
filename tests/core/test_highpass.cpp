/*
 * Tests the per-channel high-pass filter. SetUpHighPass picks a shift from the sample rate and
 * clears the accumulators. HighPassStep then filters one sample of one channel, using that shift
 * and that channel's accumulator. The filter and offset check boxes switch each other off.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HighPass.h"
#include "PlotTestView.h"

namespace velmont {
namespace {

// The exponent is the power of two nearest rate/π. For example, 100/π ≈ 31.8 is nearest 32, giving
// 5; 125/π ≈ 39.8 is still nearer 32 than 64, giving 5; 4000/π ≈ 1273 is nearest 1024, giving 10.
TEST(HighPass, ShiftIsTheNearestPowerOfTwoToRateOverPi) {
  const struct {
    int rate, shift;
  } table[] = {{25, 3},  {50, 4},  {100, 5}, {125, 5},  {200, 6},  {250, 6},
               {400, 7}, {500, 7}, {800, 8}, {1000, 8}, {2000, 9}, {4000, 10}};
  for (const auto& row : table) {
    AcquisitionState s;
    s.SampleRate = row.rate;
    SetUpHighPass(s);
    EXPECT_EQ(s.HighPassShift, row.shift) << row.rate;
  }
}

// Below 3, rate/π is under 1, so the shift is held at 0. The output is then the plain difference
// of successive inputs: 100 after 0, then 0 after 100.
TEST(HighPass, RatesBelowThreeGetNoNegativeShift) {
  for (int rate : {-5, 0, 1, 2}) {
    AcquisitionState s;
    s.SampleRate = rate;
    SetUpHighPass(s);
    EXPECT_EQ(s.HighPassShift, 0) << rate;
    EXPECT_EQ(HighPassStep(s, 1, 100), 100);  // a shift of 0 passes the difference on
    EXPECT_EQ(HighPassStep(s, 1, 100), 0);
  }
}

// At shift 5, each output loses out/32 in integer division: 1000, 1000-31=969, 969-30=939,
// 939-29=910. Once an output is below 32 it loses nothing, so the sequence stalls there.
TEST(HighPass, StepFrom0To1000DecaysBy1Over32UntilBelow32) {
  AcquisitionState s;
  s.SampleRate = 100;
  // Preset so the test proves the set-up clears this channel's accumulator.
  s.HighPassAccumulator[1] = 77;  // the set-up clears it
  SetUpHighPass(s);
  std::vector<int> out;
  for (int i = 0; i < 400; ++i) out.push_back(HighPassStep(s, 1, 1000));
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 969);
  EXPECT_EQ(out[2], 939);
  EXPECT_EQ(out[3], 910);
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i - 1] >= 32)
      EXPECT_EQ(out[i], out[i - 1] - out[i - 1] / 32) << i;
    else
      EXPECT_EQ(out[i], out[i - 1]) << i;
  }
  EXPECT_LT(out.back(), 32);
  EXPECT_GE(out.back(), 0);
}

// The accumulator takes the output divided by 2^shift, rounded toward zero: -33 gives -1, -31
// gives 0, 33 gives 1.
TEST(HighPass, NegativeOutputsShiftTowardZero) {
  AcquisitionState s;
  s.HighPassShift = 5;
  EXPECT_EQ(HighPassStep(s, 2, -33), -33);
  EXPECT_EQ(s.HighPassAccumulator[2], -1);
  s.HighPassAccumulator[2] = 0;
  EXPECT_EQ(HighPassStep(s, 2, -31), -31);
  EXPECT_EQ(s.HighPassAccumulator[2], 0);
  EXPECT_EQ(HighPassStep(s, 2, 33), 33);
  EXPECT_EQ(s.HighPassAccumulator[2], 1);
}

// Channels are indexed 1 to 6, and each accumulator advances only from its own channel's inputs.
TEST(HighPass, EachOfSixChannelsHasItsOwnAccumulator) {
  AcquisitionState s;
  s.ChannelCount = 6;
  s.SampleRate = 100;
  SetUpHighPass(s);
  for (int round = 0; round < 50; ++round)
    for (int c = 1; c <= 6; ++c) HighPassStep(s, c, c * 10000);
  for (int c = 1; c <= 6; ++c) {
    // A channel filtered alone with the same input ends at the same accumulator.
    AcquisitionState alone;
    alone.SampleRate = 100;
    SetUpHighPass(alone);
    for (int round = 0; round < 50; ++round) HighPassStep(alone, 1, c * 10000);
    EXPECT_EQ(s.HighPassAccumulator[c], alone.HighPassAccumulator[1]) << c;
  }
  EXPECT_NE(s.HighPassAccumulator[1], s.HighPassAccumulator[6]);
}

// Switching the filter on clears ResetOffset and unchecks and disables the offset box; switching
// it off restores all three. Clicking the offset box only sets ResetOffset.
TEST(HighPass, TheBoxesExcludeEachOther) {
  AcquisitionState s;
  testing::RecordingCanvas canvas;
  testing::PlotTestView view(canvas);
  s.ResetOffset = true;
  s.ChannelCount = 6;
  FilterCheckBoxClick(s, view, true);
  EXPECT_TRUE(s.HighPassOn);
  EXPECT_FALSE(s.ResetOffset);
  EXPECT_FALSE(view.Checked(Control::OffsetCheckBox));
  EXPECT_FALSE(view.Enabled(Control::OffsetCheckBox));
  s.ChannelCount = 1;  // the channel count has no say on the filter's state
  EXPECT_TRUE(s.HighPassOn);
  FilterCheckBoxClick(s, view, false);
  EXPECT_FALSE(s.HighPassOn);
  EXPECT_TRUE(s.ResetOffset);
  EXPECT_TRUE(view.Checked(Control::OffsetCheckBox));
  EXPECT_TRUE(view.Enabled(Control::OffsetCheckBox));
  OffsetCheckBoxClick(s, false);
  EXPECT_FALSE(s.ResetOffset);
  OffsetCheckBoxClick(s, true);
  EXPECT_TRUE(s.ResetOffset);
}

// Without SetUpHighPass the shift is 0, so the outputs are the input differences: 500-0, 520-500
// and 510-520.
TEST(HighPass, SwitchingOnWithoutSetUpPassesTheDifferenceOfSuccessiveInputs) {
  AcquisitionState s;  // program start: shift 0, accumulators 0
  testing::RecordingCanvas canvas;
  testing::PlotTestView view(canvas);
  FilterCheckBoxClick(s, view, true);
  EXPECT_EQ(HighPassStep(s, 3, 500), 500);
  EXPECT_EQ(HighPassStep(s, 3, 520), 20);
  EXPECT_EQ(HighPassStep(s, 3, 510), -10);
}

}  // namespace
}  // namespace velmont
