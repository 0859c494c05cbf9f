#include "series/located_json.h"

#include <iterator>
#include <memory>
#include <vector>

namespace {

// Reads the text as an input iterator and notes how far the reader got, so
// that the handler below knows where each key ended.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* consumed) : m_at(at), m_consumed(consumed) {}
    reference operator*() const { return *m_at; }
    CountingIterator& operator++() {
        ++m_at;
        ++*m_consumed;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) {
        return a.m_at == b.m_at;
    }

private:
    const char* m_at;
    std::size_t* m_consumed;
};

// The places of characters in a text, asked for in the order the reader
// meets them: each is counted on from the one before, so that placing every
// key of a text costs as much as reading it once.
class PlaceCounter {
public:
    explicit PlaceCounter(const std::string& text) : m_text(text) {}

    TextPlace At(std::size_t offset) {
        if (offset < m_offset) {
            m_offset = 0;
            m_place = TextPlace{};
        }
        for (; m_offset < offset && m_offset < m_text.size(); ++m_offset) {
            if (m_text[m_offset] == '\n') {
                ++m_place.line;
                m_place.column = 1;
            } else {
                ++m_place.column;
            }
        }
        return m_place;
    }

private:
    const std::string& m_text;
    std::size_t m_offset = 0;
    TextPlace m_place;
};

// Escapes a key for a JSON pointer ('~' and '/').
std::string PointerToken(const std::string& key) {
    std::string token;
    for (char c : key) {
        if (c == '~') {
            token += "~0";
        } else if (c == '/') {
            token += "~1";
        } else {
            token += c;
        }
    }
    return token;
}

// Builds the value as the library's own reader does, noting each key's
// pointer and place.
class LocatingHandler {
public:
    LocatingHandler(const std::string& text, const std::size_t& consumed, LocatedJson& out)
        : m_places(text), m_consumed(consumed), m_out(out) {}

    bool null() { return Add(nullptr); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(nlohmann::json::number_integer_t value) { return Add(value); }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) { return Add(value); }
    bool number_float(nlohmann::json::number_float_t value, const std::string&) {
        return Add(value);
    }
    bool string(std::string& value) { return Add(value); }
    bool binary(nlohmann::json::binary_t& value) { return Add(nlohmann::json::binary(value)); }
    bool start_object(std::size_t) { return Open(nlohmann::json::object()); }
    bool start_array(std::size_t) { return Open(nlohmann::json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& key) {
        Level& level = m_levels.back();
        if (level.value->contains(key)) {
            m_out.error = Where(KeyStart(key)) + ": the key \"" + key + "\" is given twice.";
            return false;
        }
        level.key = key;
        m_out.keyPlaces[level.pointer + "/" + PointerToken(key)] = m_places.At(KeyStart(key));
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        // The library's own words after its "[json.exception...] " prefix.
        std::string what = error.what();
        if (const std::size_t colon = what.find(": "); colon != std::string::npos) {
            what = what.substr(colon + 2);
        }
        const std::size_t offset = position > 0 ? position - 1 : 0;
        m_out.error = Where(offset) + ": " + what;
        return false;
    }

private:
    struct Level {
        nlohmann::json* value;
        std::string pointer;
        std::string key;  // the key whose value comes next, in an object
    };

    std::string Where(std::size_t offset) {
        const TextPlace place = m_places.At(offset);
        return "Line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
    }

    // The offset of the opening quote of the key just read: the reader stands
    // after its closing quote (a key with escapes is placed near enough).
    std::size_t KeyStart(const std::string& key) const {
        const std::size_t length = key.size() + 2;
        return m_consumed >= length ? m_consumed - length : 0;
    }

    // Where the next value goes, and its pointer.
    std::pair<nlohmann::json*, std::string> Slot() {
        if (m_levels.empty()) {
            return {&m_out.value, ""};
        }
        Level& level = m_levels.back();
        if (level.value->is_object()) {
            return {&(*level.value)[level.key], level.pointer + "/" + PointerToken(level.key)};
        }
        const std::string index = std::to_string(level.value->size());
        level.value->push_back(nullptr);
        return {&level.value->back(), level.pointer + "/" + index};
    }

    // Whether one more value stays within the bound; else the error.
    bool Count() {
        if (++m_values <= kMaxJsonValues) {
            return true;
        }
        m_out.error = Where(m_consumed > 0 ? m_consumed - 1 : 0) + ": the text holds more than " +
                      std::to_string(kMaxJsonValues) + " values.";
        return false;
    }

    bool Add(nlohmann::json value) {
        if (!Count()) {
            return false;
        }
        *Slot().first = std::move(value);
        return true;
    }
    bool Open(nlohmann::json empty) {
        if (!Count()) {
            return false;
        }
        if (m_levels.size() >= kMaxJsonDepth) {
            m_out.error = Where(m_consumed > 0 ? m_consumed - 1 : 0) +
                          ": the text is nested deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels.";
            return false;
        }
        auto [slot, pointer] = Slot();
        *slot = std::move(empty);
        m_levels.push_back({slot, pointer, ""});
        return true;
    }
    bool Close() {
        m_levels.pop_back();
        return true;
    }

    PlaceCounter m_places;
    const std::size_t& m_consumed;
    LocatedJson& m_out;
    std::vector<Level> m_levels;
    std::size_t m_values = 0;
};

}  // namespace

std::string DescribePlace(const TextPlace& place) {
    return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column);
}

TextPlace LocatedJson::PlaceOf(const std::string& pointer) const {
    const auto found = keyPlaces.find(pointer);
    return found == keyPlaces.end() ? TextPlace{} : found->second;
}

LocatedJson ReadLocatedJson(const std::string& text) {
    LocatedJson out;
    std::size_t consumed = 0;
    LocatingHandler handler(text, consumed, out);
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool read = nlohmann::json::sax_parse(CountingIterator(begin, &consumed),
                                                CountingIterator(end, &consumed), &handler);
    if (!read) {
        out.value = nullptr;
        out.keyPlaces.clear();
        if (out.error.empty()) {
            out.error = "The text is not JSON.";
        }
    }
    return out;
}
