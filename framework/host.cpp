/*
 * Keeps one process-wide pointer to the host in force, which the free functions reach through
 * AfxHost; each ScopedHost remembers the pointer it replaces, so nested ones must be destroyed in
 * the reverse order of their making.
 */
#include "framework/host.h"

#include <cstdio>
#include <cstdlib>

namespace {
IHost* g_host = nullptr;
}

IHost& AfxHost() {
    if (!g_host) {
        // A program error, not a user's: every entry point installs a host first.
        std::fputs("WQD: no window host installed\n", stderr);
        std::abort();
    }
    return *g_host;
}

ScopedHost::ScopedHost(IHost& host) : m_previous(g_host) {
    g_host = &host;
}

ScopedHost::~ScopedHost() {
    g_host = m_previous;
}

int AfxMessageBox(const std::string& text, UINT type) {
    return AfxHost().MessageBox(text, type);
}

// Scans format once, so a "%1" inside an inserted text stays as it is; "%1 to %2" with "3" and "9"
// gives "3 to 9", and a '%' before anything else is copied.
std::string AfxFormatString2(const std::string& format, const std::string& first,
                             const std::string& second) {
    std::string result;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == '1' || format[i + 1] == '2')) {
            result += format[i + 1] == '1' ? first : second;
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}
