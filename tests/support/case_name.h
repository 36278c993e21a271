// Test names for parameterized cases from the text of their `what` field.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace velmora::test {

// Spaces become underscores, as gtest takes letters, digits and '_' only.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.what;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    return name;
}

}  // namespace velmora::test
