#pragma once
// A list of windows at the end of the Window menu, after a separator of its
// own: "&1 WQD2 (measuring)", "&2 WQD1", ... Choosing an item activates its
// window. The measurement windows are one list, with the active one checked;
// the windows of the program's features (series, browser, compare) a second
// one after it, numbered on from the first.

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

    // The list goes at the end of menu; with checksActive its items are
    // check items, the active window's checked.
    WindowListMenu(QMenu& menu, bool checksActive);

    // Shows entries, in their order, numbered from firstNumber; nothing
    // changes when the titles, the numbers and the active one are as shown.
    void Update(const std::vector<Entry>& entries, std::size_t firstNumber = 1);
    // The items as shown, for tests.
    const std::vector<QAction*>& Items() const { return m_items; }

private:
    QMenu& m_menu;
    bool m_bChecksActive;
    QAction* m_separator;
    QAction* m_end;  // an invisible mark after the last item
    std::size_t m_nFirstNumber = 1;
    std::vector<QAction*> m_items;
};
