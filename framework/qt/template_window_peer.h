#pragma once
// The controls of a window built from its dialog template, reached by id as
// the framework's windows expect: edits (QLineEdit), push buttons, check boxes,
// group boxes, labels, drop-down lists (QComboBox), icons and scroll frames
// (QScrollArea, holding controls of their own), placed in dialog units
// converted with the template font's metrics, in the template's tab order.
// Clicks on buttons and check boxes become the window's commands.
//
// The dialog and the form view derive from it and add what their window does
// (painting, ending a modal dialog, fitting the frame).

#include <QIcon>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/qt/dialog_units.h"
#include "framework/wnd.h"

class QScrollArea;
class QWidget;
struct ControlTemplate;
struct DialogTemplate;

// The object name of the widget of control id, for tests and style sheets.
QString ControlObjectName(int id);

// Supplies the images of icon controls by the template's icon name ("128").
void SetTemplateIconProvider(std::function<QIcon(const std::string&)> provider);

class TemplateWindowPeer : public IWindowPeer {
public:
    using CommandSink = std::function<void(int id)>;

    std::string GetItemText(int id) override;
    void SetItemText(int id, const std::string& text) override;
    int GetCheck(int id) override;
    void SetCheck(int id, int check) override;
    int GetCurSel(int id) override;
    void SetCurSel(int id, int index) override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) override;
    void FocusItemSelectAll(int id) override;
    // The bounds of the controls as laid out (labels as wide as their text).
    CRect GetControlsRect() override;

    // Gives the focus to the first control that takes it, as a window opens.
    void FocusFirstControl();

    // The widget of control id, or null.
    QWidget* Control(int id) const;
    // The template's size in pixels.
    QSize TemplateSize() const { return m_templateSize; }
    // Makes the scroll frames lower, and moves the controls below them up,
    // until the window is at most height pixels high or the frames keep
    // only a few lines; the window's size then.
    QSize FitScrollFramesWithin(int height);
    const DialogBaseUnits& BaseUnits() const { return m_units; }

protected:
    // Builds the template's controls as children of parent, which gets the
    // template's font. Button and check box clicks go to sink with the
    // control's id (a check box has toggled before).
    void BuildControls(QWidget& parent, const DialogTemplate& dialogTemplate, CommandSink sink);

private:
    // The controls of a template (or of a scroll frame) as children of parent.
    void AddControls(QWidget& parent, const std::vector<ControlTemplate>& controls,
                     const CommandSink& sink);

    QWidget* m_controlParent = nullptr;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_tabOrder;
    std::vector<QScrollArea*> m_scrollFrames;
    DialogBaseUnits m_units{1, 1};
    QSize m_templateSize;
};
