// Normalisation of curves for comparison: the divisor each mode takes, what
// happens to values that are not numbers, and curves left as they are.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/normalize.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal element by element, not-a-number equal to not-a-number.
void ExpectSameCurve(const std::vector<double>& actual, const std::vector<double>& expected,
                     const char* name) {
    // A fatal failure leaves only this helper, so differing lengths never reach the indexing
    // below, and the calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Not-a-number compares unequal even to itself, so it needs its own check. Infinities go
        // through the normal comparison, where equal signs match.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << name << " [" << i << "] " << actual[i];
        } else {
            EXPECT_DOUBLE_EQ(actual[i], expected[i]) << name << " [" << i << "]";
        }
    }
}

TEST(Normalize, DividesByTheChosenValueOrLeavesTheCurve) {
    struct Case {
        const char* name;
        Normalization mode;
        std::vector<double> y;
        std::vector<double> expected;
    };
    // The divisor keeps its sign: for {1, -4, 2} the largest magnitude belongs to -4, giving
    // -0.25, 1 and -0.5. Values that are not finite are passed over when the divisor is chosen, so
    // {NaN, -inf, 4, 2} is divided by 4. A first finite value of zero is not replaced by a later
    // one: {0, 3, 1} stays unchanged instead of being divided by 3.
    const Case cases[] = {
        {"none keeps", Normalization::None, {2, 4, kNan}, {2, 4, kNan}},
        {"first", Normalization::First, {2, 4, 1}, {1, 2, 0.5}},
        {"first skips non-finite",
         Normalization::First,
         {kNan, -kInf, 4, 2},
         {kNan, -kInf, 1, 0.5}},
        {"first negative", Normalization::First, {-2, -1, 1}, {1, 0.5, -0.5}},
        {"max", Normalization::Max, {1, 4, 2}, {0.25, 1, 0.5}},
        {"max by magnitude with sign", Normalization::Max, {1, -4, 2}, {-0.25, 1, -0.5}},
        {"max ignores infinity", Normalization::Max, {kInf, 2, 1}, {kInf, 1, 0.5}},
        {"first zero left as is", Normalization::First, {0, 3, 1}, {0, 3, 1}},
        {"max of zeros left as is", Normalization::Max, {0, 0, kNan}, {0, 0, kNan}},
        {"no finite value", Normalization::Max, {kNan, kInf}, {kNan, kInf}},
        {"empty", Normalization::First, {}, {}},
    };
    for (const Case& c : cases) {
        ExpectSameCurve(NormalizeCurve(c.y, c.mode), c.expected, c.name);
    }
}

TEST(Normalize, ParsesTheThreeWordsOnly) {
    EXPECT_EQ(ParseNormalization("none"), Normalization::None);
    EXPECT_EQ(ParseNormalization("first"), Normalization::First);
    EXPECT_EQ(ParseNormalization("max"), Normalization::Max);
    // The match is exact: a capital, a longer word, a trailing space, a number or an empty word
    // gives no mode.
    for (const char* word : {"", "Max", "maximum", "first ", "1"}) {
        EXPECT_EQ(ParseNormalization(word), std::nullopt) << word;
    }
}

}  // namespace
