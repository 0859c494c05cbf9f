#include "app/browser/column_fit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace {

// Texts of about the same length differ in width by their letters: this many
// of the longest are measured.
constexpr int kLongestMeasured = 20;

}  // namespace

void FitColumnToTexts(QTableView& table, int column, int maxCharacters) {
    const QAbstractItemModel* model = table.model();
    const int rows = model->rowCount();
    // The rows of the longest texts, longest first.
    std::vector<std::pair<qsizetype, int>> lengths;
    lengths.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        lengths.emplace_back(model->index(row, column).data().toString().size(), row);
    }
    const auto measured = lengths.begin() + std::min(kLongestMeasured, rows);
    std::partial_sort(lengths.begin(), measured, lengths.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    int width = 0;
    for (auto it = lengths.begin(); it != measured; ++it) {
        const QModelIndex index = model->index(it->second, column);
        width = std::max(width, table.itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // The grid's line takes a pixel of each cell, as the table's own fitting counts it.
    width += table.showGrid() ? 1 : 0;
    QHeaderView* header = table.horizontalHeader();
    const int limit = table.fontMetrics().averageCharWidth() * maxCharacters;
    header->resizeSection(column,
                          std::max(std::min(width, limit), header->sectionSizeHint(column)));
}

int WidthOfColumns(const QTableView& table) {
    return table.horizontalHeader()->length() + 2 * table.frameWidth() +
           table.verticalScrollBar()->sizeHint().width();
}
