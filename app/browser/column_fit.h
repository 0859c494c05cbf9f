#pragma once
// Column widths that follow a table's texts: each column as wide as its
// longest text and its title, up to a limit, so that nothing is cut but
// what is longer than the limit (its tool tip shows it whole).

class QTableView;

// Fits a column of table to its texts and its title, no wider than
// maxCharacters average characters. Only the longest texts are measured, so
// that a table of thousands of rows takes no time.
void FitColumnToTexts(QTableView& table, int column, int maxCharacters);

// The width the table needs to show its columns as they are, with its frame
// and a vertical scroll bar.
int WidthOfColumns(const QTableView& table);
