#pragma once
// Names a parameterised test after its case's short `name` field, so that the test's name stays the
// same from build to build (ctest -R and the history of runs follow it).
#include <gtest/gtest.h>

#include <string>

namespace velmont::testing {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace velmont::testing
