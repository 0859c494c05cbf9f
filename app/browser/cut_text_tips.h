#pragma once
// A table's cells show what their column has room for, cut with "…"; this
// delegate shows the whole text as the cell's tool tip when it is cut. A
// cell whose model gives a tool tip of its own shows that one.

#include <QStyledItemDelegate>

class CutTextTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the text of index does not fit its cell as view lays it out.
    bool IsCut(const QAbstractItemView& view, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
