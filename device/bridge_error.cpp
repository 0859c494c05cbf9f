/*
 * Keeps two texts for the whole process, the cause of a failed enumeration or open and the cause
 * of a broken link. Each access takes one mutex, and readers get copies, so no reference to the
 * shared strings leaves the lock. The mutex is not recursive, so a function holding it must not
 * call another that locks.
 */
#include "device/bridge_error.h"

#include <mutex>
#include <utility>

namespace {

// Both texts are set where a link is opened and used, which may be another
// thread than the one that tells the user.
std::mutex g_textMutex;
std::string g_errorDetail;
std::string g_linkFailure;
bool g_linkGone = false;  // the link failure says the bridge went away

std::string Read(const std::string& text) {
    const std::lock_guard lock(g_textMutex);
    return text;
}

}  // namespace

std::string LastBridgeErrorDetail() {
    return Read(g_errorDetail);
}

void SetBridgeErrorDetail(std::string detail) {
    const std::lock_guard lock(g_textMutex);
    g_errorDetail = std::move(detail);
}

void ClearBridgeErrorDetail() {
    SetBridgeErrorDetail({});
}

std::string LastLinkFailure() {
    return Read(g_linkFailure);
}

std::string LinkFailureText() {
    // One copy serves both the test and the result, so a clear on another thread in between cannot
    // yield an empty text.
    const std::string failure = LastLinkFailure();
    return failure.empty() ? "The bridge stopped working." : failure;
}

void ClearLinkFailure() {
    const std::lock_guard lock(g_textMutex);
    g_linkFailure.clear();
    // Reset with the text; left true, it would make NoteBridgeGone ignore the next removal.
    g_linkGone = false;
}

void NoteBridgeGone(const std::string& serialNumber, const std::string& name) {
    const std::lock_guard lock(g_textMutex);
    if (!g_linkGone) {
        g_linkFailure = serialNumber.empty() ? "The bridge " + name + " is gone."
                                             : "The bridge " + serialNumber + " was unplugged.";
        g_linkGone = true;
    }
}

void NoteBridgeIoError(const std::string& serialNumber, const std::string& name,
                       const std::string& what) {
    const std::lock_guard lock(g_textMutex);
    // A noted removal also fills the text, so a later I/O error cannot overwrite it.
    if (g_linkFailure.empty()) {
        g_linkFailure = "I/O error on the bridge " + (serialNumber.empty() ? name : serialNumber) +
                        " (" + what + ").";
    }
}
