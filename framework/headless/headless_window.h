#pragma once
// A window without a display: its controls are plain objects built from the
// window's template, so tests and tools type into them, click buttons, and
// see focus, selection, enable state and repaints.

#include <map>
#include <string>
#include <vector>

#include "framework/dialog_template.h"
#include "framework/wnd.h"

class HeadlessWindow : public IWindowPeer {
public:
    struct Control {
        ControlKind kind;
        std::string text;
        int check = 0;
        int curSel = -1;
        std::vector<std::string> items;
        bool enabled = true;
    };

    // Builds the controls of the template (none when it is null) and attaches
    // itself to owner; detaches in the destructor.
    HeadlessWindow(CWnd& owner, const DialogTemplate* dialogTemplate);
    ~HeadlessWindow() override;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // IWindowPeer
    std::string GetItemText(int id) override;
    void SetItemText(int id, const std::string& text) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int check) override;
    int GetCurSel(int id) override;
    void SetCurSel(int id, int index) override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) override;
    void FocusItemSelectAll(int id) override;
    void Invalidate(bool erase) override;
    void UpdateWindow() override;
    CRect GetClientRect() override { return m_clientRect; }
    // Controls without a display have no size in pixels.
    CRect GetControlsRect() override { return {}; }
    void ResizeParentToFit(bool shrinkOnly) override;
    void EndDialog(int result) override;

    // What a user does.
    void Type(int id, const std::string& text);
    // Clicks a button or check box (a check box toggles first) and sends its command.
    void Click(int id);
    void Select(int id, int index);

    // What a user sees.
    bool HasControl(int id) const { return m_controls.count(id) != 0; }
    const Control& GetControl(int id) const;
    int FocusedId() const { return m_focusId; }
    bool IsTextSelected() const { return m_textSelected; }
    bool IsInvalid() const { return m_invalid; }
    int InvalidateCount() const { return m_invalidateCount; }
    int PaintCount() const { return m_paintCount; }
    int ResizeToFitCount() const { return m_resizeToFitCount; }
    bool HasEnded() const { return m_ended; }
    int EndResult() const { return m_endResult; }

    // Painting: UpdateWindow paints an invalid window on this surface, if any.
    void SetPaintSurface(CDC* pDC) { m_pSurface = pDC; }
    void SetClientRect(const CRect& rect) { m_clientRect = rect; }

private:
    // The controls of a template, and those of its scroll frames.
    void AddControls(const std::vector<ControlTemplate>& controls);
    Control& Find(int id);

    CWnd& m_owner;
    std::map<int, Control> m_controls;
    int m_focusId = 0;
    bool m_textSelected = false;
    bool m_invalid = false;
    int m_invalidateCount = 0;
    int m_paintCount = 0;
    int m_resizeToFitCount = 0;
    bool m_ended = false;
    int m_endResult = 0;
    CDC* m_pSurface = nullptr;
    CRect m_clientRect{0, 0, 900, 600};
};
