/*
 * Two maps keyed by command number hold the handlers and the update handlers, and one lookup
 * routine serves both running a command and asking for its state.
 */
#include "framework/cmdtarget.h"

#include <utility>

bool CCmdTarget::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    return HandleOwnCommand(nID, pCmdUI);
}

void CCmdTarget::MapCommand(UINT nID, std::function<void()> handler) {
    // Mapping the same number again replaces the earlier handler.
    m_handlers[nID] = std::move(handler);
}

void CCmdTarget::MapUpdate(UINT nID, std::function<void(CCmdUI*)> updateHandler) {
    m_updateHandlers[nID] = std::move(updateHandler);
}

bool CCmdTarget::HandleOwnCommand(UINT nID, CCmdUI* pCmdUI) {
    if (pCmdUI) {
        if (auto it = m_updateHandlers.find(nID); it != m_updateHandlers.end()) {
            // A command with an update handler starts out enabled, as a menu item does.
            if (!pCmdUI->m_bEnableChanged) {
                // Set directly, so m_bEnableChanged stays false unless the update handler calls
                // Enable itself.
                pCmdUI->m_bEnabled = true;
            }
            it->second(pCmdUI);
            return true;
        }
        if (m_handlers.count(nID)) {
            pCmdUI->Enable(true);
            return true;
        }
        return false;
    }
    if (auto it = m_handlers.find(nID); it != m_handlers.end()) {
        it->second();
        return true;
    }
    // False tells a derived target's routing that the command is still unhandled.
    return false;
}
