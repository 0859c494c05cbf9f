#pragma once
// A bench check of a bridge whose TX is wired to its RX: bytes go out in
// lock-step, as the protocol sends them, and each must come back unchanged.
// Every byte value is sent, so that a line that translates or swallows one
// (XON, XOFF, CR) shows.

#include <cstdint>
#include <vector>

class CUsbPort;

struct LoopbackResult {
    int sent = 0;
    int wrong = 0;      // came back changed
    bool lost = false;  // one did not come back within the read time-out; the check stopped
    std::vector<double> roundTripsUs;  // per byte that came back, in the order sent
};

// Sends count bytes over an open port, each followed by reading one.
LoopbackResult RunLoopbackCheck(CUsbPort& port, int count);

// The p-th percentile (0 < p <= 100) of the values; 0 for none.
double Percentile(std::vector<double> values, double p);
