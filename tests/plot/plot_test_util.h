#pragma once
// Reading the recording surface's log in plot tests.

#include <algorithm>
#include <string>
#include <vector>

#include "framework/recording_dc.h"

// Log lines that start with prefix, in order.
inline std::vector<std::string> LinesStartingWith(const CRecordingDC& dc,
                                                  const std::string& prefix) {
    std::vector<std::string> lines;
    for (const auto& line : dc.Log()) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Log lines after the first line equal to marker (all lines when absent).
inline std::vector<std::string> LinesAfter(const CRecordingDC& dc, const std::string& marker) {
    const auto& log = dc.Log();
    auto it = std::find(log.begin(), log.end(), marker);
    return it == log.end() ? log : std::vector<std::string>(it + 1, log.end());
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
