/*
 * Recovers the read-outs an instrument sent from its wire log: it walks the log for the host's
 * request and gathers the instrument bytes that follow, up to the next host byte.
 */
#include "tests/view/view_fixture.h"

std::vector<SimReadout> ReadoutsOnWire(const CSimInstrument& instrument) {
    // A read-out answers the host's "@r" and 0xFC with 0xFC, the word count
    // and the words, high byte first.
    constexpr std::size_t kHeader = 3;
    const auto& log = instrument.WireLog();
    std::vector<SimReadout> readouts;
    int previousHostByte = -1;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (!log[i].fromHost) {
            continue;
        }
        if (log[i].value == kReadoutKey && previousHostByte == 'r') {
            std::vector<std::uint8_t> answer;
            for (std::size_t j = i + 1; j < log.size() && !log[j].fromHost; ++j) {
                answer.push_back(log[j].value);
            }
            // An answer cut short, for example by a lost byte, adds nothing to the result.
            if (answer.size() >= kHeader + 2 * kReadoutWords) {
                SimReadout words{};
                for (int w = 0; w < kReadoutWords; ++w) {
                    words[w] = static_cast<std::uint16_t>(answer[kHeader + 2 * w] << 8 |
                                                          answer[kHeader + 2 * w + 1]);
                }
                readouts.push_back(words);
            }
        }
        // Instrument bytes never get here, so 'r' still counts as the previous host byte when the
        // instrument answered in between.
        previousHostByte = log[i].value;
    }
    return readouts;
}
