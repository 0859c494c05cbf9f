// The bench check of a bridge wired back to itself, over a fake bridge that
// echoes, corrupts, stays silent or goes away.

#include "device/loopback_check.h"

#include <libusb.h>

#include <gtest/gtest.h>

#include "device/bridge_registry.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "tests/support/fake_ftdi.h"

namespace {

struct LoopbackCase {
    const char* what;
    bool echo;
    int corruptEvery;
    int failure;  // a libusb error code from 100 ms on, or 0
    int sent;
    int wrong;
    bool lost;
    const char* stopText;  // what the check says when it stopped early
};

// The chip answers after its latency time of 1 ms: 100 bytes come back
// before the failure.
TEST(LoopbackCheckTest, CountsBytesChangedAndStopsAtTheFirstLost) {
    for (const LoopbackCase& c :
         {LoopbackCase{"wired", true, 0, 0, 1000, 0, false, ""},
          LoopbackCase{"noisy", true, 100, 0, 1000, 10, false, ""},
          LoopbackCase{"open", false, 0, 0, 1, 0, true,
                       "byte 1 did not come back within the read time-out: is TX wired to RX?"},
          LoopbackCase{"unplugged", true, 0, LIBUSB_ERROR_NO_DEVICE, 101, 0, true,
                       "The bridge FT1 was unplugged. The check stopped at byte 101."},
          LoopbackCase{"failing", true, 0, LIBUSB_ERROR_IO, 101, 0, true,
                       "I/O error on the bridge FT1 (read: Input/Output Error). The check "
                       "stopped at byte 101."}}) {
        VirtualClock clock;
        ScopedClock useClock(clock);
        FakeFtdiBus bus;
        FakeBridge& bridge = bus.Add("FT1", "FT232R USB UART");
        bridge.echo = c.echo;
        bridge.corruptEvery = c.corruptEvery;
        ScopedBridgeBackend useBus(bus.Backend());
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);
        bridge.failure = c.failure;
        bridge.failureAtMs = clock.NowMs() + 100;

        const LoopbackResult result = RunLoopbackCheck(port, 1000);
        EXPECT_EQ(result.sent, c.sent) << c.what;
        EXPECT_EQ(result.wrong, c.wrong) << c.what;
        EXPECT_EQ(result.lost, c.lost) << c.what;
        EXPECT_EQ(result.bridgeFailed, c.failure != 0) << c.what;
        EXPECT_EQ(result.roundTripsUs.size(), static_cast<std::size_t>(c.sent - c.lost)) << c.what;
        EXPECT_EQ(LoopbackStopText(result), c.stopText) << c.what;
        if (c.echo && c.failure == 0) {
            // Every byte value went out, in order.
            ASSERT_EQ(bridge.received.size(), 1000u);
            EXPECT_EQ(bridge.received[255], 255);
            EXPECT_EQ(bridge.received[256], 0);
        }
    }
}

TEST(LoopbackCheckTest, PercentileIsTheNearestRank) {
    std::vector<double> values;
    // Filled from 100 down to 1, so Percentile cannot rely on sorted input. With 100 values the
    // rank equals the percentage.
    for (int i = 100; i >= 1; --i) {
        values.push_back(i);
    }
    EXPECT_EQ(Percentile(values, 50), 50);
    EXPECT_EQ(Percentile(values, 99), 99);
    EXPECT_EQ(Percentile(values, 100), 100);
    EXPECT_EQ(Percentile({7.0}, 99), 7.0);
    // An empty list has no rank to pick and gives 0 instead of failing.
    EXPECT_EQ(Percentile({}, 50), 0.0);
}

}  // namespace
