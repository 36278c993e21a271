// Test names for parameterized cases from the text of their `what` field.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace velmora::test {

// Anything but letters and digits becomes '_', as gtest takes no more.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace velmora::test
