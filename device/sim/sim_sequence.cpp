/*
 * Turns the range bytes and words of a pulse train back into microseconds, then adds the intervals
 * up to a total length or a list of pulse times.
 */
#include "device/sim/sim_sequence.h"

double DecodeIntervalUs(int range, int word) {
    if (range == 0) {
        return (kIntervalWordBase - word) / static_cast<double>(kTicksPerUs);
    }
    // Range 246 gives steps of 10 us, so word 65435 stands for 100 steps or 1000 us.
    const int stepUs = kRangeByteBase - range + 1;
    return static_cast<double>(kIntervalWordBase - word) * stepUs;
}

double DecodeFirstIntervalUs(int range, int word) {
    if (range <= 0) {
        return (kFirstIntervalWordBase - word) / static_cast<double>(kTicksPerUs);
    }
    return DecodeIntervalUs(range, word);
}

double SimSequence::TrainUs() const {
    double total = firstInterval.us;
    for (const SimInterval& interval : intervals) {
        total += interval.us;
    }
    return total;
}

std::vector<double> SimSequence::PulseTimesUs() const {
    std::vector<double> times;
    times.reserve(intervals.size());
    double t = firstInterval.us;
    for (const SimInterval& interval : intervals) {
        times.push_back(t);
        t += interval.us;
    }
    return times;
}
