#pragma once
// The list of the open measurement windows at the end of the Window menu,
// after a separator of its own: "&1 WQD2 (measuring)", "&2 WQD1", ... The
// active window is checked; choosing an item activates its window.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;

class WindowListMenu : public QObject {
public:
    struct Entry {
        QString title;
        bool active = false;
        std::function<void()> activate;
    };

    // The list goes at the end of menu.
    explicit WindowListMenu(QMenu& menu);

    // Shows entries, in their order; nothing changes when the titles and the
    // active one are as shown.
    void Update(const std::vector<Entry>& entries);
    // The items as shown, for tests.
    const std::vector<QAction*>& Items() const { return m_items; }

private:
    QMenu& m_menu;
    QAction* m_separator;
    std::vector<QAction*> m_items;
};
