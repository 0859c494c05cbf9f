#pragma once
// Reading the recording surface's log in tests: the lines that start with a
// prefix, the lines after a marker, and where a line stands.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/recording_dc.h"

inline bool StartsWith(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Log lines that start with prefix, in order.
inline std::vector<std::string> LinesStartingWith(const CRecordingDC& dc,
                                                  const std::string& prefix) {
    std::vector<std::string> lines;
    for (const auto& line : dc.Log()) {
        if (StartsWith(line, prefix)) {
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

// True when some line holds part anywhere in it.
inline bool AnyLineContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// Index of the first (or the last) log line that starts with prefix; the
// log's length when there is none.
inline std::size_t FirstLineStartingWith(const CRecordingDC& dc, const std::string& prefix) {
    const auto& log = dc.Log();
    auto it = std::find_if(log.begin(), log.end(),
                           [&](const std::string& line) { return StartsWith(line, prefix); });
    return static_cast<std::size_t>(it - log.begin());
}
inline std::size_t LastLineStartingWith(const CRecordingDC& dc, const std::string& prefix) {
    const auto& log = dc.Log();
    auto it = std::find_if(log.rbegin(), log.rend(),
                           [&](const std::string& line) { return StartsWith(line, prefix); });
    return it == log.rend() ? log.size() : static_cast<std::size_t>(log.rend() - it - 1);
}
