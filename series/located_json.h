#pragma once
// JSON text read with the place of every key, so that a plan's reader can say
// where a key it refuses stands ("line 7, column 12"). A syntax error names
// its line and column too, and a key given twice in one object is refused
// (the second would silently win otherwise), and so is a text nested deeper
// than kMaxJsonDepth or holding more than kMaxJsonValues values. Reading
// costs time in proportion to the text's length.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

// Arrays and objects within each other; a plan needs a handful.
inline constexpr std::size_t kMaxJsonDepth = 64;
// Values of every kind, arrays and objects among them. The record of a
// series of 10000 steps, each with all its settings, holds some 500000.
inline constexpr std::size_t kMaxJsonValues = 1000000;

// A place in the text, both counted from 1.
struct TextPlace {
    int line = 1;
    int column = 1;
};

// "line 7, column 12"
std::string DescribePlace(const TextPlace& place);

struct LocatedJson {
    nlohmann::json value;
    // The place of each key's opening quote, by the JSON pointer of its value
    // ("/steps/2/settings/m_nPulses").
    std::map<std::string, TextPlace> keyPlaces;
    // Empty when the text was read; else why not, with the place
    // ("Line 3, column 5: ...").
    std::string error;

    // The place of the key of pointer; line 1, column 1 when unknown.
    TextPlace PlaceOf(const std::string& pointer) const;
};

LocatedJson ReadLocatedJson(const std::string& text);
