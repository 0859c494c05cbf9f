/*
 * Keeps a run of numbered menu items between two separators, one visible above the items and a
 * hidden one marking where the next item goes. Update compares the entries with the items it holds
 * and rebuilds them all when something shown differs.
 */
#include "app/window_list_menu.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr std::size_t kNumberedItems = 9;

}  // namespace

WindowListMenu::WindowListMenu(QMenu& menu, bool checksActive)
    : QObject(&menu), m_menu(menu), m_bChecksActive(checksActive) {
    m_separator = m_menu.addSeparator();
    m_separator->setVisible(false);
    // A list made later goes after this one's items, which go before the mark.
    m_end = m_menu.addSeparator();
    m_end->setVisible(false);
}

void WindowListMenu::Update(const std::vector<Entry>& entries, std::size_t firstNumber) {
    bool same = entries.size() == m_items.size() && firstNumber == m_nFirstNumber;
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        same = m_items[i]->data().toString() == entries[i].title &&
               m_items[i]->isChecked() == (m_bChecksActive && entries[i].active);
    }
    if (same) {
        return;
    }
    for (QAction* item : m_items) {
        m_menu.removeAction(item);
        // removeAction only takes the item out of the menu. Deleting it later keeps it alive if
        // its own triggered signal is still being delivered.
        item->deleteLater();
    }
    m_items.clear();
    m_nFirstNumber = firstNumber;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QString title = entries[i].title;
        // The first nine by their number's key, as the window system's own lists do.
        const std::size_t n = firstNumber + i;
        // With firstNumber 8, three entries are numbered &8, &9 and 10, the last without a key.
        const QString number =
            n <= kNumberedItems ? QStringLiteral("&%1").arg(n) : QString::number(n);
        auto* item = new QAction(number + ' ' + title.replace('&', QStringLiteral("&&")), this);
        // The plain title, without number or doubled ampersands, is what the next Update compares.
        item->setData(entries[i].title);
        item->setCheckable(m_bChecksActive);
        item->setChecked(m_bChecksActive && entries[i].active);
        connect(item, &QAction::triggered, this, [activate = entries[i].activate] { activate(); });
        m_menu.insertAction(m_end, item);
        m_items.push_back(item);
    }
    m_separator->setVisible(!m_items.empty());
}
