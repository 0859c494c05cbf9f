// The words of a lost instrument: where, why (the failure's message within
// the sentence) and for how long, as a clock shows it.

#include <gtest/gtest.h>

#include "acquisition/run_progress.h"

namespace {

// Turns a lost link into the sentences a run shows. Each reason's closing full stop goes, its
// first letter is lowered in "The" but kept in "I/O", and of two sentences the first remains. The
// average is counted from zero, so 1 reads as average 2.
TEST(RunProgressTest, ALostInstrumentIsNamedWithItsReasonAndTheTimeSince) {
    const struct {
        const char* reason;
        unsigned seconds;
        const char* text;
    } cases[] = {
        {"The bridge A800c6Jg was unplugged.", 12,
         "Instrument lost at average 2 (the bridge A800c6Jg was unplugged). Waiting for it to "
         "come back… 0:12"},
        {"The instrument stopped answering. Check that it is switched on and connected.", 600,
         "Instrument lost at average 2 (the instrument stopped answering). Waiting for it to "
         "come back… 10:00"},
        {"I/O error on the bridge A800c6Jg (read: Input/output error).", 3723,
         "Instrument lost at average 2 (I/O error on the bridge A800c6Jg (read: Input/output "
         "error)). Waiting for it to come back… 1:02:03"},
    };
    for (const auto& c : cases) {
        LinkLoss loss;
        loss.average = 1;
        loss.reason = c.reason;
        EXPECT_EQ(InstrumentLostText(LossPlace(loss), loss.reason, c.seconds), c.text);
    }
    // The numbers are milliseconds: lost at 1000, back at 7499, which is 6499 ms and shows as
    // 0:06; the limit of 601000 lies 600000 ms after the loss, hence 10:00.
    LinkLoss loss{1, "The bridge A800c6Jg was unplugged.", 1000, 601000, 7499};
    EXPECT_EQ(InstrumentBackText(loss), "Instrument back after 0:06.");
    EXPECT_EQ(NotBackText(loss),
              "The bridge A800c6Jg was unplugged. It did not come back within 10:00.");
}

}  // namespace
