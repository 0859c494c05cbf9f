#pragma once
// Moments as the measurement details write them, UTC in ISO 8601
// ("2026-12-16T10:41:07Z"), and as the user reads them, in local time.

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

// "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestamp(std::chrono::system_clock::time_point when);

// The moment of "YYYY-MM-DDTHH:MM:SS", optionally with a decimal fraction of
// the second (ignored), then "Z" or an offset "+HH:MM" / "-HH:MM"; nothing
// for any other text.
std::optional<std::time_t> ParseTimestamp(const std::string& text);

// "YYYY-MM-DD HH:MM:SS" in the local time zone.
std::string LocalTimeText(std::time_t when);

// The local time of a timestamp; the text itself when it is not one.
std::string LocalTimeOfTimestamp(const std::string& text);
