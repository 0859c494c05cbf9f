#pragma once
// Which bridge backend the FT_* calls of device/bridge.h use, and how many
// handles they gave out. The selection (device/bridge_selection.h) installs
// the backend a device value names; a test installs its own for a while with
// ScopedBridgeBackend; without either, libftdi serves.

#include <memory>

class IBridgeBackend;

// The backend the FT_* calls use: a scoped one if installed, else the
// installed one, else libftdi. The caller holds it for as long as it uses it.
std::shared_ptr<IBridgeBackend> ActiveBridgeBackend();

// Makes backend the one the FT_* calls use from now on (unless a scoped one
// is in force). False, and nothing changed, while a handle is open.
bool InstallBridgeBackend(std::unique_ptr<IBridgeBackend> backend);

// Installs a backend (not owned) for the lifetime of this object, for tests.
// Handles opened through it must be closed before it goes.
class ScopedBridgeBackend {
public:
    explicit ScopedBridgeBackend(IBridgeBackend& backend);
    ~ScopedBridgeBackend();
    ScopedBridgeBackend(const ScopedBridgeBackend&) = delete;
    ScopedBridgeBackend& operator=(const ScopedBridgeBackend&) = delete;

private:
    IBridgeBackend* m_previous;
};

// The count of handles FT_Open and FT_OpenEx gave out that are not closed
// yet, kept by them and FT_Close.
void CountBridgeHandleOpened();
void CountBridgeHandleClosed();
