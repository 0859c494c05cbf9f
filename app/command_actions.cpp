/*
 * Makes one QAction for each command id found in the menu and toolbar resources, and lets the
 * menus and toolbars share it, so a command's state is set in one place. The constructor creates
 * the actions, and BuildMenus and FillToolbar then only look them up by id. A chosen action passes
 * its id to m_trigger. Update goes the other way, asking a route for each command's state and
 * applying it to the action; until the first Update they are all disabled.
 */
#include "app/command_actions.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

#include "app/resources/accelerators.h"
#include "app/resources/command_ids.h"
#include "app/resources/menus.h"
#include "app/resources/strings.h"
#include "app/resources/toolbar.h"
#include "framework/cmdtarget.h"

namespace {

// "&New\tCtrl+N" as a tooltip: "New".
std::string PlainMenuText(const std::string& text) {
    // Text without a tab is taken whole, since substr then gets npos as its length.
    std::string plain;
    std::string shown = text.substr(0, text.find('\t'));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Skipping the ampersand and taking the next character unseen turns "&&" into one "&":
        // "Cut && &Paste" gives "Cut & Paste". An ampersand at the very end stays.
        if (shown[i] == '&' && i + 1 < shown.size()) {
            ++i;
        }
        plain += shown[i];
    }
    if (plain.ends_with("...")) {
        plain.resize(plain.size() - 3);
    }
    return plain;
}

// Goes depth first through nested popups; f gets the commands alone, never a popup or a separator.
void ForEachItem(const std::vector<MenuItem>& items,
                 const std::function<void(const MenuItem&)>& f) {
    for (const MenuItem& item : items) {
        if (item.IsPopup()) {
            ForEachItem(item.popup, f);
        } else if (!item.IsSeparator()) {
            f(item);
        }
    }
}

void AddItems(QMenu& menu, const std::vector<MenuItem>& items, const CommandActions& actions) {
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            AddItems(*menu.addMenu(QString::fromStdString(item.text)), item.popup, actions);
        } else if (item.id == ID_FILE_MRU_FILE1) {
            // The recent files take the place of the placeholder.
            for (int i = 0; i < kRecentFileCount; ++i) {
                // The placeholder's id is the first of kRecentFileCount consecutive ids, for which
                // the constructor has made the actions.
                menu.addAction(actions.Action(ID_FILE_MRU_FILE1 + i));
            }
        } else {
            menu.addAction(actions.Action(item.id));
        }
    }
}

}  // namespace

QKeySequence KeySequenceOf(const Accelerator& accelerator) {
    int modifiers = 0;
    if (accelerator.modifiers & FCONTROL) {
        modifiers |= Qt::CTRL;
    }
    if (accelerator.modifiers & FSHIFT) {
        modifiers |= Qt::SHIFT;
    }
    if (accelerator.modifiers & FALT) {
        modifiers |= Qt::ALT;
    }
    int key = 0;
    switch (accelerator.key) {
        case VK_BACK:
            key = Qt::Key_Backspace;
            break;
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case VK_HOME:
            key = Qt::Key_Home;
            break;
        case VK_INSERT:
            key = Qt::Key_Insert;
            break;
        case VK_DELETE:
            key = Qt::Key_Delete;
            break;
        case VK_F5:
            key = Qt::Key_F5;
            break;
        case VK_F6:
            key = Qt::Key_F6;
            break;
        default:
            // Qt's letter keys follow each other as the characters do: 'C' is 2 past 'A' and gives
            // Key_A + 2, Key_C. A function or editing key needs a case of its own above.
            key = Qt::Key_A + (accelerator.key - 'A');
            break;
    }
    return QKeySequence(modifiers | key);
}

CommandActions::CommandActions(QObject* parent, Trigger trigger)
    : QObject(parent), m_trigger(std::move(trigger)) {
    for (int menuId : {IDR_MAINFRAME_MENU, IDR_WQDTYPE_MENU}) {
        // The menus come before the toolbar because Add keeps the first text given for an id; the
        // toolbar passes an empty one.
        ForEachItem(FindMenu(menuId)->popups, [this](const MenuItem& item) {
            if (item.id == ID_FILE_MRU_FILE1) {
                for (int i = 0; i < kRecentFileCount; ++i) {
                    Add(ID_FILE_MRU_FILE1 + i, item.text);
                }
            } else {
                Add(item.id, item.text);
            }
        });
    }
    for (const ToolbarButton& button : FindToolbar(IDR_MAINFRAME_TOOLBAR)->buttons) {
        if (button.id != ID_SEPARATOR) {
            // For a command that is also in a menu this returns the menu's action, which gains the
            // icon here.
            QAction* action = Add(button.id, "");
            action->setIcon(QIcon(QString(":/icons/%1.svg").arg(button.image.c_str())));
            action->setIconVisibleInMenu(false);
        }
    }
}

QAction* CommandActions::Add(UINT id, const std::string& text) {
    // An id met again, as in the second menu, keeps its existing action and text.
    if (auto it = m_actions.find(id); it != m_actions.end()) {
        return it->second;
    }
    auto* action = new QAction(QString::fromStdString(text), this);
    action->setData(id);
    action->setStatusTip(QString::fromStdString(CommandPrompt(id)));
    std::string tooltip = CommandTooltip(id);
    // A toolbar button whose command has no tooltip of its own shows its menu text.
    action->setToolTip(QString::fromStdString(tooltip.empty() ? PlainMenuText(text) : tooltip));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { m_trigger(id); });
    m_actions[id] = action;
    return action;
}

// Null for an id that neither the menus nor the toolbar contain.
QAction* CommandActions::Action(UINT id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

std::vector<QMenu*> CommandActions::BuildMenus(int menuId, QWidget* parent) const {
    std::vector<QMenu*> menus;
    for (const MenuItem& popup : FindMenu(menuId)->popups) {
        // The parent owns the menu, while the actions in it stay owned by this object.
        auto* menu = new QMenu(QString::fromStdString(popup.text), parent);
        AddItems(*menu, popup.popup, *this);
        menus.push_back(menu);
    }
    return menus;
}

void CommandActions::FillToolbar(QToolBar& toolbar, int toolbarId) const {
    const ToolbarResource* resource = FindToolbar(toolbarId);
    toolbar.setIconSize(QSize(resource->buttonWidth, resource->buttonHeight));
    for (const ToolbarButton& button : resource->buttons) {
        if (button.id == ID_SEPARATOR) {
            toolbar.addSeparator();
        } else {
            toolbar.addAction(Action(button.id));
        }
    }
}

void CommandActions::Update(const Route& route) {
    for (auto& [id, action] : m_actions) {
        CCmdUI state(id);
        bool handled = route(id, &state);
        // A command that nothing on the route handles is greyed, whatever its state says.
        action->setEnabled(handled && state.m_bEnabled);
        if (state.m_bCheckChanged) {
            // Once checkable, an action stays so; when its command is no longer handled it is
            // shown unchecked.
            action->setCheckable(true);
        }
        if (action->isCheckable()) {
            // setChecked does not emit triggered, so updating the mark never runs the command.
            action->setChecked(handled && state.m_nCheck != 0);
        }
    }
}
