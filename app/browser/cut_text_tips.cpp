/*
 * Rebuilds the option a cell is drawn with, measures its text against the room the style leaves
 * for it and answers a tool tip request with the whole text when that is wider.
 */
#include "app/browser/cut_text_tips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

bool CutTextTips::IsCut(const QAbstractItemView& view, const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(index);
    option.widget = &view;
    // Fills in the text, font and icon of the cell; it must come before the text's rectangle is
    // asked for, as an icon takes room from it.
    initStyleOption(&option, index);
    const QStyle* style = view.style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    // The style draws the text within a margin on each side of that rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // With a rectangle 100 wide and a margin of 3, a text of 94 pixels fits and one of 95 is cut.
    return QFontMetrics(option.font).horizontalAdvance(option.text) > text.width() - 2 * margin;
}

bool CutTextTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid() ||
        index.data(Qt::ToolTipRole).isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (IsCut(*view, index)) {
        // As written, even where it looks like markup.
        QToolTip::showText(event->globalPos(),
                           QStringLiteral("<p style='white-space:pre-wrap'>") +
                               index.data(Qt::DisplayRole).toString().toHtmlEscaped() +
                               QStringLiteral("</p>"),
                           view, view->visualRect(index));
    } else {
        // Takes away a tip still showing from another cell.
        QToolTip::hideText();
    }
    return true;
}
