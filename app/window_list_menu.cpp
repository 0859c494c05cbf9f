#include "app/window_list_menu.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr std::size_t kNumberedItems = 9;

}  // namespace

WindowListMenu::WindowListMenu(QMenu& menu) : QObject(&menu), m_menu(menu) {
    m_separator = m_menu.addSeparator();
    m_separator->setVisible(false);
}

void WindowListMenu::Update(const std::vector<Entry>& entries) {
    bool same = entries.size() == m_items.size();
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        same = m_items[i]->data().toString() == entries[i].title &&
               m_items[i]->isChecked() == entries[i].active;
    }
    if (same) {
        return;
    }
    for (QAction* item : m_items) {
        m_menu.removeAction(item);
        item->deleteLater();
    }
    m_items.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QString title = entries[i].title;
        // The first nine by their number's key, as the window system's own lists do.
        const QString number =
            i < kNumberedItems ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        auto* item = new QAction(number + ' ' + title.replace('&', QStringLiteral("&&")), this);
        item->setData(entries[i].title);
        item->setCheckable(true);
        item->setChecked(entries[i].active);
        connect(item, &QAction::triggered, this, [activate = entries[i].activate] { activate(); });
        m_menu.addAction(item);
        m_items.push_back(item);
    }
    m_separator->setVisible(!m_items.empty());
}
