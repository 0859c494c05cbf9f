/*
 * Writes one prefixed line to standard error; the precision bounds the text, which need not end in
 * a zero byte.
 */
#include "framework/note.h"

#include <cstdio>

void WriteNote(std::string_view text) {
    std::fprintf(stderr, "wqd: %.*s\n", static_cast<int>(text.size()), text.data());
}
