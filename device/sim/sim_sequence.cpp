#include "device/sim/sim_sequence.h"

namespace {
constexpr double kTicksPerUs = 24.0;
constexpr int kIntervalBase = 65535;
constexpr int kFirstIntervalBase = 65567;
}  // namespace

double DecodeIntervalUs(int range, int word) {
    if (range == 0) {
        return (kIntervalBase - word) / kTicksPerUs;
    }
    const int stepUs = 255 - range + 1;
    return static_cast<double>(kIntervalBase - word) * stepUs;
}

double DecodeFirstIntervalUs(int range, int word) {
    if (range <= 0) {
        return (kFirstIntervalBase - word) / kTicksPerUs;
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
