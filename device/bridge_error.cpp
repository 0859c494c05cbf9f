#include "device/bridge_error.h"

#include <mutex>
#include <utility>

namespace {

// The detail is set where a link is opened, which may be another thread
// than the one that tells the user.
std::mutex g_errorDetailMutex;
std::string g_errorDetail;

}  // namespace

std::string LastBridgeErrorDetail() {
    const std::lock_guard lock(g_errorDetailMutex);
    return g_errorDetail;
}

void SetBridgeErrorDetail(std::string detail) {
    const std::lock_guard lock(g_errorDetailMutex);
    g_errorDetail = std::move(detail);
}

void ClearBridgeErrorDetail() {
    SetBridgeErrorDetail({});
}
