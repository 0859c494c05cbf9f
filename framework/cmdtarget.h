#pragma once
// Command routing: a command target maps command numbers to handlers and
// update handlers, the way a message map does. CCmdUI carries the enable and
// check state that an update handler sets for a menu item or toolbar button.

#include <functional>
#include <map>

#include "framework/types.h"

class CCmdUI {
public:
    explicit CCmdUI(UINT id = 0) : m_nID(id) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool bOn = true) {
        m_bEnabled = bOn;
        m_bEnableChanged = true;
    }
    virtual void SetCheck(int nCheck = 1) {
        m_nCheck = nCheck;
        m_bCheckChanged = true;
    }

    UINT m_nID;
    bool m_bEnabled = false;  // a command nobody handles stays disabled
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // With pCmdUI null: runs the command's handler. With pCmdUI: runs its update
    // handler, or enables the command when it has a handler but no update handler.
    // Returns whether this target handled the command; derived targets pass what
    // they do not handle on along the routing chain.
    virtual bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI);

protected:
    void MapCommand(UINT nID, std::function<void()> handler);
    void MapUpdate(UINT nID, std::function<void(CCmdUI*)> updateHandler);
    // Only this target's own map, without routing further.
    bool HandleOwnCommand(UINT nID, CCmdUI* pCmdUI);

private:
    std::map<UINT, std::function<void()>> m_handlers;
    std::map<UINT, std::function<void(CCmdUI*)>> m_updateHandlers;
};
