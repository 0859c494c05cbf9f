#pragma once
// What the fit panel and the fit of several documents share: their buttons,
// edits and choices, numbers read as the user types them, the window of
// times, and the table of results.

#include <QString>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/fit_document.h"
#include "analysis/fit_report.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

QPushButton* FitButton(const char* text, const char* name, QWidget* parent);
QLineEdit* FitEdit(const QString& name, const QString& placeholder, QWidget* parent);
// A combo box of items, each with a number for its choice.
QComboBox* FitChoice(const char* name, std::initializer_list<std::pair<const char*, int>> items,
                     QWidget* parent);
// The choice of the model and of the weights, their numbers the enums'.
QComboBox* FitModelChoice(QWidget* parent);
QComboBox* FitWeightsChoice(QWidget* parent);

// A number typed with a point or with the user's decimal separator; an empty
// field is none. False when the text is not a number.
bool ParseFitNumber(const QLineEdit& edit, std::optional<double>& number);
QString FitTimeText(std::optional<double> timeUs);

// The window of the From and To edits; false after writing why in message
// and selecting the edit's text.
bool ReadFitWindow(QLineEdit* from, QLineEdit* to, QLabel* message, FitWindow& window);

// Fills the table: the header as its column titles, a row of cells each.
void FillFitTable(QTableWidget* table, const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows);
// The rows of a fit table as cells.
std::vector<std::vector<std::string>> FitTableCells(const std::vector<FitTableRow>& rows);
