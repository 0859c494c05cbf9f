#pragma once
// The commands of the menus, the toolbar and the accelerators as Qt actions:
// one QAction per command number, shared by both menus and the toolbar, with
// the menu text, the status-bar prompt and the tooltip of the resources, and
// the command number as its data. Their enable and check state comes from
// the command's update handler; a command that gets a check mark also shows
// as a pressed toolbar button.

#include <QObject>
#include <functional>
#include <map>
#include <vector>

#include "framework/types.h"

class CCmdUI;
class QAction;
class QKeySequence;
class QMenu;
class QToolBar;
class QWidget;
struct Accelerator;

// The key sequence of an accelerator entry.
QKeySequence KeySequenceOf(const Accelerator& accelerator);

class CommandActions : public QObject {
public:
    using Trigger = std::function<void(UINT id)>;
    // Asks the routing chain for a command's state: false when nobody handles it.
    using Route = std::function<bool(UINT id, CCmdUI* pCmdUI)>;

    // Creates the actions of both menus and the toolbar; choosing one calls trigger.
    CommandActions(QObject* parent, Trigger trigger);

    // The action of a command, or null.
    QAction* Action(UINT id) const;
    // Builds the popups of a menu resource, owned by parent.
    std::vector<QMenu*> BuildMenus(int menuId, QWidget* parent) const;
    // Fills a toolbar with the buttons of a toolbar resource.
    void FillToolbar(QToolBar& toolbar, int toolbarId) const;
    // Runs every command's update handler: enabled when handled and enabled,
    // checked as its handler says.
    void Update(const Route& route);

private:
    QAction* Add(UINT id, const std::string& text);

    Trigger m_trigger;
    std::map<UINT, QAction*> m_actions;
};
