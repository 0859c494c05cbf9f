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
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;
class QWidget;

QPushButton* FitButton(const char* text, const char* name, QWidget* parent);
QLineEdit* FitEdit(const QString& name, const QString& placeholder, QWidget* parent);
// A combo box of items, each with a number for its choice.
QComboBox* FitChoice(const char* name, std::initializer_list<std::pair<const char*, int>> items,
                     QWidget* parent);
// The rows both forms begin with: the model, the number of components, the
// window of times (µs) and the weights; the choices' numbers are the enums'.
struct FitFormControls {
    QComboBox* model = nullptr;
    QSpinBox* components = nullptr;
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QComboBox* weights = nullptr;

    // The chosen model's parameters; the stretched model has one component,
    // and the component count is greyed for it.
    std::vector<std::string> ChosenParameters() const;
    // The model, components and weights chosen.
    FitRequest Request() const;
};
FitFormControls AddFitFormRows(QFormLayout* form, QWidget* parent);

// What both forms end with: the message line, the table of results and a
// Close box (which closes the dialog) holding "Copy results", off until
// there are results to copy.
struct FitResultControls {
    QLabel* message = nullptr;
    QTableWidget* table = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* copy = nullptr;
};
FitResultControls AddFitResults(QVBoxLayout* layout, QDialog* dialog);

// The fit's texts write microseconds as "us" ("tau1 [us]", "at 5 us"); the
// forms show them as their labels do, with the micro sign.
QString FitTextWithMicroSign(const std::string& text);

// A number typed with a point or with the user's decimal separator; an empty
// field is none. False when the text is not a number.
bool ParseFitNumber(const QLineEdit& edit, std::optional<double>& number);
// A time for the window's edits, to six digits; none is an empty field.
QString FitTimeText(std::optional<double> timeUs);
// A number as the shortest text that reads back as the same number; none is
// an empty field.
QString FitExactText(std::optional<double> number);

// Why a field of a form cannot be taken, and the field.
struct FitFieldError {
    QString text;
    QLineEdit* edit = nullptr;  // null when no one field is to blame
};
// Writes why in message, gives the field the focus and selects its text.
void ShowFitFieldError(QLabel* message, const FitFieldError& error);

// The window of the From and To edits; or why not.
std::optional<FitFieldError> ParseFitWindow(QLineEdit* from, QLineEdit* to, FitWindow& window);
// The same; false after showing why in message.
bool ReadFitWindow(QLineEdit* from, QLineEdit* to, QLabel* message, FitWindow& window);

// Fills the table: the header as its column titles, a row of cells each.
void FillFitTable(QTableWidget* table, const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows);
// Holds the table at least as wide as its columns, which its dialog then
// makes room for.
void HoldFitTableToItsColumns(QTableWidget* table);
// The rows of a fit table as cells.
std::vector<std::vector<std::string>> FitTableCells(const std::vector<FitTableRow>& rows);
