// The target of a run to stop when precise as the user writes it, its
// words, and a value with its standard error rounded to the error's digits.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "record/number_text.h"
#include "record/precision_target.h"

namespace {

// The value is rounded to the decimal place of the last digit kept in the error. This also works
// left of the point: 16339 keeps two digits as 16000, and 340019 becomes 340000. Small numbers are
// written out without an exponent. An infinite or zero error has no leading digits to go by, so
// the value stays as it is.
TEST(ValueWithErrorTest, RoundsBothToTheErrorsLeadingDigits) {
    const struct {
        double value;
        double error;
        const char* text;
    } cases[] = {
        {512.3, 9.1, "512 ± 9"},        // 910: one digit
        {512.34, 1.23, "512.3 ± 1.2"},  // 123: two digits
        {512.34, 3.55, "512 ± 4"},      // 355: one digit
        {512.34, 3.54, "512.3 ± 3.5"},  // 354: still two
        {512.34, 0.97, "512.3 ± 1.0"},  // 970 rounds up to 1000, two digits
        {340019, 16339, "340000 ± 16000"},
        {0.41234, 0.0021, "0.4123 ± 0.0021"},
        {-2.5e-7, 3.3e-9, "-0.0000002500 ± 0.0000000033"},
        {512.3, std::numeric_limits<double>::infinity(), "512.3 ± inf"},
        {512.3, 0, "512.3 ± 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValueWithError(c.value, c.error), c.text) << c.value << " " << c.error;
    }
}

TEST(PrecisionTargetTest, ReadsTheTargetsOfUntil) {
    // The percentage becomes a fraction, and the time of a readout is brought to microseconds:
    // 2.5ms is 2500, and 40 without a unit is 40. A readout does not depend on the fit, so asking
    // with 2 components still gives a target with 1.
    const struct {
        const char* text;
        int components;
        PrecisionTarget target;
    } good[] = {
        {"tau1:2%", 1, {PreciseFigure::Tau, 1, 1, 0, 0.02}},
        {"tau3:0.5%", 3, {PreciseFigure::Tau, 3, 3, 0, 0.005}},
        {"beta:1%", 1, {PreciseFigure::Beta, 1, 1, 0, 0.01}},
        {"readout=1000us:0.5%", 1, {PreciseFigure::Readout, 1, 1, 1000, 0.005}},
        {"readout=2.5ms:1%", 1, {PreciseFigure::Readout, 1, 1, 2500, 0.01}},
        {"readout=1s:1%", 2, {PreciseFigure::Readout, 1, 1, 1e6, 0.01}},
        {"readout=40:1%", 1, {PreciseFigure::Readout, 1, 1, 40, 0.01}},
    };
    for (const auto& c : good) {
        std::string error;
        const std::optional<PrecisionTarget> target =
            ParsePrecisionTarget(c.text, c.components, error);
        ASSERT_TRUE(target) << c.text << ": " << error;
        EXPECT_EQ(*target, c.target) << c.text;
        EXPECT_EQ(error, "");
    }
    // Two kinds of refusal are kept apart. "tau4" is no target at all, while "tau2" is one that a
    // fit of 1 component cannot give. The bounds of the percentage are themselves excluded, as 0%
    // and 100% show.
    const struct {
        const char* text;
        int components;
        const char* error;
    } bad[] = {
        {"tau1:2", 1, "is not a target"},
        {"tau1", 1, "is not a target"},
        {"tau4:2%", 3, "is not a target"},
        {"readout:2%", 1, "is not a target"},
        {"readout=soon:2%", 1, "is not a target"},
        {"tau1:nan%", 1, "is not a target"},
        {"tau1:0%", 1, "above 0 and below 100"},
        {"tau1:100%", 1, "above 0 and below 100"},
        {"tau2:2%", 1, "tau2 needs a fit of at least 2 components."},
        {"tau1:2%", 4, "1, 2 or 3 components"},
        {"beta:2%", 2, "one component"},
        {"readout=-5us:2%", 1, "above 0"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(ParsePrecisionTarget(c.text, c.components, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

TEST(PrecisionTargetTest, SaysTheFigureAndHowNearItsTargetItIs) {
    const PrecisionTarget tau1{PreciseFigure::Tau, 1, 1, 0, 0.02};
    const FigureValue figure{512.3, 9.1};
    EXPECT_EQ(FigureText(tau1, figure), "τ1 = 512 ± 9 µs (1.8 %)");
    EXPECT_EQ(FigureProgressText(tau1, figure), "τ1 = 512 ± 9 µs (1.8 %, target 2 %)");
    EXPECT_EQ(FigureProgressText(tau1, std::nullopt), "τ1: no value (target 2 %)");
    EXPECT_TRUE(ReachesTarget(figure, tau1));
    // 10.3 / 512.3 is 2.01 %, just over the target of 2 %, while 9.1 gives 1.78 %. A value of 0
    // has no relative error, and an error that is not a number reaches no target.
    EXPECT_FALSE(ReachesTarget({512.3, 10.3}, tau1));
    EXPECT_FALSE(ReachesTarget({0, 0}, tau1));
    EXPECT_FALSE(ReachesTarget({512.3, std::nan("")}, tau1));
    const PrecisionTarget readout{PreciseFigure::Readout, 1, 1, 1000, 0.005};
    EXPECT_EQ(FigureText(readout, FigureValue{0.41234, 0.0021}),
              "average at 1000 µs = 0.4123 ± 0.0021 (0.51 %)");
    EXPECT_EQ(FigureText({PreciseFigure::Beta, 1, 1, 0, 0.01}, FigureValue{0.712, 0.0123}),
              "β = 0.712 ± 0.012 (1.7 %)");
    // Reading a key and writing it again must give the same key, because files store the figure
    // under it. Components count from 1, so "tau0" is refused.
    for (const char* key : {"tau1", "tau2", "tau3", "beta", "readout"}) {
        ASSERT_TRUE(TargetOfFigureKey(key)) << key;
        EXPECT_EQ(FigureKey(*TargetOfFigureKey(key)), key);
    }
    EXPECT_FALSE(TargetOfFigureKey("tau0"));
}

}  // namespace
