/*
 * Converts moments to text and back. The parser reads the date and time at fixed positions, then
 * walks an index over the optional fraction and the zone, which must end exactly at the end of the
 * text.
 */
#include "record/utc_time.h"

#include <cctype>

namespace {

// The number of count digits at text[at]; -1 when they are not all digits.
int DigitsAt(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool CharAt(const std::string& text, std::size_t at, char expected) {
    return at < text.size() && text[at] == expected;
}

// The month must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<std::time_t> ParseTimestamp(const std::string& text) {
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    const int hour = DigitsAt(text, 11, 2);
    const int minute = DigitsAt(text, 14, 2);
    const int second = DigitsAt(text, 17, 2);
    // The month's range is tested before DaysInMonth runs, and the short circuit keeps a bad month
    // out of its table. Second 60 is let through for leap seconds; timegm carries it into the next
    // minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || !CharAt(text, 4, '-') ||
        !CharAt(text, 7, '-') || !CharAt(text, 10, 'T') || !CharAt(text, 13, ':') ||
        !CharAt(text, 16, ':') || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    // The 19 characters of "YYYY-MM-DDTHH:MM:SS" are checked by now.
    std::size_t at = 19;
    if (CharAt(text, at, '.')) {
        ++at;
        const std::size_t firstDigit = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        // A point needs at least one digit after it.
        if (at == firstDigit) {
            return std::nullopt;
        }
    }
    long offsetSeconds = 0;
    if (CharAt(text, at, 'Z')) {
        ++at;
    } else if (CharAt(text, at, '+') || CharAt(text, at, '-')) {
        const int offsetHours = DigitsAt(text, at + 1, 2);
        const int offsetMinutes = DigitsAt(text, at + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59 ||
            !CharAt(text, at + 3, ':')) {
            return std::nullopt;
        }
        // Local time is ahead of UTC for "+", so the offset is subtracted at the end:
        // 10:41:07+02:00 gives 7200 seconds and the moment 08:41:07Z.
        offsetSeconds = (text[at] == '+' ? 1 : -1) * (offsetHours * 3600L + offsetMinutes * 60L);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm takes the parts as UTC; mktime would shift them by the local zone.
    return timegm(&parts) - offsetSeconds;
}

std::string LocalTimeText(std::time_t when) {
    std::tm parts{};
    localtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string LocalTimeOfTimestamp(const std::string& text) {
    const std::optional<std::time_t> when = ParseTimestamp(text);
    return when ? LocalTimeText(*when) : text;
}
