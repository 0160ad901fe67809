/*
 * Checks that RoundHalfEven sends exact halves to the even integer and other values to the nearest
 * one, and that ControlName gives each control its window name, numbered labels included.
 */
#include <gtest/gtest.h>

#include "Rounding.h"
#include "View.h"

namespace velmont {
namespace {

TEST(Rounding, TiesGoToTheEvenNeighbour) {
  const struct {
    long double in;
    std::int64_t out;
  } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-2.5L, -2}, {312.5L, 312}, {2.4L, 2}, {-0.6L, -1}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << static_cast<double>(c.in);
}

TEST(ControlName, NamesFollowTheWindow) {
  EXPECT_EQ(ControlName(Control::spsErrorLabel), "spsErrorLabel");
  EXPECT_EQ(ControlName(Control::BootMemo), "BootMemo");
  EXPECT_EQ(ControlName(NoiseLabel(6)), "Noise6Label");
  EXPECT_EQ(ControlName(OffsetLabel(1)), "Offset1Label");
}

}  // namespace
}  // namespace velmont
