// The live-output tests run their servers and peers on a Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "HangReport.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // ctest stops a live test after 120 s; the stacks are printed before that.
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new velmont::live::HangReport(std::chrono::seconds(100)));
  return RUN_ALL_TESTS();
}
