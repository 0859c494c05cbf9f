#include "framework/message_text.h"

#include <cstdio>

namespace {

void AppendEscaped(std::string& text, unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    text += escaped;
}

// Whether bytes at i start U+0080 to U+009F in UTF-8 (C2 80 to C2 9F).
bool IsC1Control(std::string_view bytes, std::size_t i) {
    return i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i]) == 0xC2 &&
           static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
}

// The text with its control characters written out, but for the layout
// characters it keeps ("" for none).
std::string EscapeControls(std::string_view input, std::string_view kept) {
    std::string text;
    text.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if ((byte < 0x20 || byte == 0x7F) && kept.find(input[i]) == std::string_view::npos) {
            AppendEscaped(text, byte);
        } else if (IsC1Control(input, i)) {
            AppendEscaped(text, byte);
            AppendEscaped(text, static_cast<unsigned char>(input[++i]));
        } else {
            text += input[i];
        }
    }
    return text;
}

}  // namespace

std::string FileNameInMessage(std::string_view name) {
    return EscapeControls(name, "");
}

std::string TerminalText(std::string_view text) {
    return EscapeControls(text, "\n\t");
}
