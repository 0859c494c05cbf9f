#pragma once
// Names the cases of a parameterised test after their `name` field, so that a
// failing case says which row of its table it is.

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
        return std::string(test.param.name);
    }
};
