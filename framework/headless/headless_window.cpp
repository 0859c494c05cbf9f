/*
 * Keeps a dialog's controls as plain records in one map keyed by id, which both the owner's calls
 * and the simulated user's actions read and change. Nearly every access goes through Find, so an
 * unknown id throws instead of being ignored. Click passes a command on to the owner, while
 * repaints, resizes and the end of the dialog are only counted or noted for later inspection.
 */
#include "framework/headless/headless_window.h"

#include <stdexcept>

HeadlessWindow::HeadlessWindow(CWnd& owner, const DialogTemplate* dialogTemplate) : m_owner(owner) {
    if (dialogTemplate) {
        AddControls(dialogTemplate->controls);
    }
    m_owner.AttachPeer(this);
}

void HeadlessWindow::AddControls(const std::vector<ControlTemplate>& controls) {
    for (const auto& c : controls) {
        // Controls with IDC_STATIC get no record and cannot be looked up, but their children are
        // still added below.
        if (c.id != IDC_STATIC) {
            m_controls[c.id] = Control{c.kind, c.text, 0, -1, c.items, true};
        }
        AddControls(c.children);
    }
}

HeadlessWindow::~HeadlessWindow() {
    // Another peer may have been attached since; that one must stay.
    if (m_owner.GetPeer() == this) {
        m_owner.AttachPeer(nullptr);
    }
}

HeadlessWindow::Control& HeadlessWindow::Find(int id) {
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        throw std::logic_error("no control with id " + std::to_string(id));
    }
    return it->second;
}

const HeadlessWindow::Control& HeadlessWindow::GetControl(int id) const {
    return const_cast<HeadlessWindow*>(this)->Find(id);
}

std::string HeadlessWindow::GetItemText(int id) {
    return Find(id).text;
}

void HeadlessWindow::SetItemText(int id, const std::string& text) {
    Find(id).text = text;
}

int HeadlessWindow::GetCheck(int id) {
    return Find(id).check;
}

void HeadlessWindow::SetCheck(int id, int check) {
    Find(id).check = check;
}

int HeadlessWindow::GetCurSel(int id) {
    return Find(id).curSel;
}

void HeadlessWindow::SetCurSel(int id, int index) {
    Control& c = Find(id);
    // An index outside the items clears the selection: with 3 items, 2 is kept, while 3 becomes
    // -1.
    c.curSel = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

void HeadlessWindow::EnableItem(int id, bool enable) {
    Find(id).enabled = enable;
}

bool HeadlessWindow::IsItemEnabled(int id) {
    return Find(id).enabled;
}

void HeadlessWindow::FocusItemSelectAll(int id) {
    // Called only for its throw, before any focus state changes.
    Find(id);
    m_focusId = id;
    m_textSelected = true;
}

void HeadlessWindow::Invalidate(bool) {
    m_invalid = true;
    ++m_invalidateCount;
}

void HeadlessWindow::UpdateWindow() {
    if (!m_invalid) {
        return;
    }
    // Cleared before painting, so that an Invalidate made during Paint stays pending for the next
    // call.
    m_invalid = false;
    ++m_paintCount;
    if (m_pSurface) {
        m_owner.Paint(m_pSurface);
    }
}

void HeadlessWindow::ResizeParentToFit(bool) {
    ++m_resizeToFitCount;
}

void HeadlessWindow::EndDialog(int result) {
    m_ended = true;
    m_endResult = result;
}

void HeadlessWindow::Type(int id, const std::string& text) {
    Find(id).text = text;
    m_focusId = id;
    m_textSelected = false;
}

void HeadlessWindow::Click(int id) {
    Control& c = Find(id);
    if (!c.enabled) {
        return;
    }
    // The toggle comes before the command, so the owner's handler already reads the new state.
    if (c.kind == ControlKind::CheckBox) {
        c.check = c.check ? 0 : 1;
    }
    m_owner.OnCmdMsg(static_cast<UINT>(id), nullptr);
}

void HeadlessWindow::Select(int id, int index) {
    SetCurSel(id, index);
}
