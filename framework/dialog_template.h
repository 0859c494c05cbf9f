#pragma once
// Dialog templates as data: the controls of a form or dialog with their kind,
// id, text and place in dialog units, in tab order. Both hosts build their
// windows from these tables.

#include <string>
#include <vector>

enum class ControlKind {
    PushButton,
    DefPushButton,
    GroupBox,
    Label,
    Edit,
    CheckBox,
    DropDownList,
    Icon,
    // A framed area of cx by cy that shows its children and scrolls to those
    // beyond it; the window may make it smaller to fit the screen.
    ScrollFrame,
};

constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    ControlKind kind;
    int id;            // IDC_STATIC for labels and group boxes
    std::string text;  // caption, label text; for an icon, the icon's resource name
    int x, y, cx, cy;  // dialog units
    std::vector<std::string> items = {};  // drop-down list items, in order
    // A scroll frame's controls, in tab order, placed from the frame's top
    // left; their ids are the window's as any control's.
    std::vector<ControlTemplate> children = {};
};

struct DialogTemplate {
    int id;
    std::string caption;                    // empty for a form without caption
    int cx, cy;                             // dialog units
    std::string fontName;                   // "MS Shell Dlg"
    int fontPointSize;                      // 8
    bool childForm = false;                 // a form view: child window without caption or border
    std::vector<ControlTemplate> controls;  // in tab order
};

// The program's templates, by id; installed once at start-up by whoever owns
// the resources (the application, a tool, a test).
const DialogTemplate* FindDialogTemplate(int id);
void SetDialogTemplates(const std::vector<DialogTemplate>* templates);
