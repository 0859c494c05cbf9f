#pragma once
// A bench check of a bridge whose TX is wired to its RX: bytes go out in
// lock-step, as the protocol sends them, and each must come back unchanged.
// Every byte value is sent, so that a line that translates or swallows one
// (XON, XOFF, CR) shows.

#include <cstdint>
#include <string>
#include <vector>

class CUsbPort;

struct LoopbackResult {
    int sent = 0;
    int wrong = 0;      // came back changed
    bool lost = false;  // one did not come back within the read time-out; the check stopped
    // The byte was lost because the bridge failed (unplugged, an I/O error),
    // not the wire: LastLinkFailure() says how.
    bool bridgeFailed = false;
    std::vector<double> roundTripsUs;  // per byte that came back, in the order sent
};

// Sends count bytes over an open port, each followed by reading one.
LoopbackResult RunLoopbackCheck(CUsbPort& port, int count);

// Why the check stopped early, in words for the user; empty when it did not:
// the bridge's failure, or a byte that did not come back (is TX wired to RX?).
std::string LoopbackStopText(const LoopbackResult& result);

// The p-th percentile (0 < p <= 100) of the values; 0 for none.
double Percentile(std::vector<double> values, double p);
