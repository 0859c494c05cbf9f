/*
 * Builds the form rows and the results area of a fit dialog, reads its fields and fills its table.
 * The functions that build create widgets under the given parent, which owns them; the returned
 * structs merely point to them. Input runs from the line edits through ParseFitNumber and
 * ParseFitWindow, which store values or return the field at fault, and ShowFitFieldError brings
 * that to the user. Results run as plain strings through FitTableCells into FillFitTable, where
 * the unit us gets its micro sign only for display.
 */
#include "app/fit/fit_controls.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <tuple>

#include "analysis/fit_report.h"
#include "record/number_text.h"

namespace {

constexpr int kWindowDigits = 6;

}  // namespace

QPushButton* FitButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // In a QDialog, push buttons are auto-default, and Enter in a line edit would press one of
    // them.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* FitEdit(const QString& name, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QComboBox* FitChoice(const char* name, std::initializer_list<std::pair<const char*, int>> items,
                     QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (const auto& [text, value] : items) {
        combo->addItem(QString::fromUtf8(text), value);
    }
    return combo;
}

FitFormControls AddFitFormRows(QFormLayout* form, QWidget* parent) {
    FitFormControls controls;
    controls.model = FitChoice("fitModel",
                               {{"Exponentials", static_cast<int>(FitModel::Exponentials)},
                                {"Stretched exponential", static_cast<int>(FitModel::Stretched)}},
                               parent);
    form->addRow(QStringLiteral("Model:"), controls.model);
    controls.components = new QSpinBox(parent);
    controls.components->setObjectName(QStringLiteral("fitComponents"));
    // The spin box holds its value within this range, so Request needs no check of its own.
    controls.components->setRange(kMinFitComponents, kMaxFitComponents);
    form->addRow(QStringLiteral("Components:"), controls.components);
    // The placeholders say what an empty field stands for; ParseFitNumber turns it into no value.
    controls.from = FitEdit(QStringLiteral("fitFrom"), QStringLiteral("first point"), parent);
    controls.to = FitEdit(QStringLiteral("fitTo"), QStringLiteral("last point"), parent);
    form->addRow(QStringLiteral("From (\u00B5s):"), controls.from);
    form->addRow(QStringLiteral("To (\u00B5s):"), controls.to);
    controls.weights =
        FitChoice("fitWeights",
                  {{"Automatic", static_cast<int>(FitWeighting::Automatic)},
                   {"None", static_cast<int>(FitWeighting::None)},
                   {"Standard error of the mean", static_cast<int>(FitWeighting::StandardError)}},
                  parent);
    form->addRow(QStringLiteral("Weights:"), controls.weights);
    return controls;
}

// Besides returning the names, this adjusts the components field to the model, although it is
// const: only the pointers are. It has to be called again when the model or the count changes.
std::vector<std::string> FitFormControls::ChosenParameters() const {
    const auto chosen = static_cast<FitModel>(model->currentData().toInt());
    if (chosen == FitModel::Stretched) {
        // Set before the value is read below. A handler on valueChanged that calls this function
        // runs nested, finds the value settled and causes no further signal. Going back to
        // exponentials does not restore the earlier count.
        components->setValue(1);
    }
    components->setEnabled(chosen == FitModel::Exponentials);
    return FitParameterNames(chosen, components->value());
}

// The From and To fields are not read here, because they can hold text that is no number;
// ReadFitWindow handles them and can report it.
FitRequest FitFormControls::Request() const {
    FitRequest request;
    request.model = static_cast<FitModel>(model->currentData().toInt());
    request.components = components->value();
    request.weighting = static_cast<FitWeighting>(weights->currentData().toInt());
    return request;
}

FitResultControls AddFitResults(QVBoxLayout* layout, QDialog* dialog) {
    FitResultControls controls;
    controls.message = new QLabel(dialog);
    controls.message->setObjectName(QStringLiteral("fitMessage"));
    controls.message->setWordWrap(true);
    layout->addWidget(controls.message);

    controls.table = new QTableWidget(0, static_cast<int>(FitTableHeader().size()), dialog);
    controls.table->setObjectName(QStringLiteral("fitTable"));
    controls.table->setAccessibleName(QStringLiteral("Fit results"));
    controls.table->verticalHeader()->hide();
    // Each column as wide as its texts, the table as wide as its columns.
    controls.table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls.table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    controls.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No column titles ("1 2 3") before there are results.
    controls.table->horizontalHeader()->hide();
    layout->addWidget(controls.table, 1);

    controls.buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    controls.copy = FitButton("Copy results", "fitCopy", dialog);
    // Nothing can be copied yet; whoever fills the table must enable the button.
    controls.copy->setEnabled(false);
    // The action role emits neither accepted nor rejected, so copying leaves the dialog open,
    // while the Close button emits rejected.
    controls.buttons->addButton(controls.copy, QDialogButtonBox::ActionRole);
    layout->addWidget(controls.buttons);
    QObject::connect(controls.buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    return controls;
}

QString FitTextWithMicroSign(const std::string& text) {
    // Only us after a digit, a space or an opening bracket, and before punctuation, a space or the
    // end, is the unit: "12 us" and "[us]" are changed, "status" and "use" are not. The conditions
    // on both sides consume nothing, so just the two letters are replaced. Being static, the
    // pattern is built once.
    static const QRegularExpression micro(QStringLiteral("(?<=[0-9 \\[])us(?=[\\] .,;:)]|$)"));
    return QString::fromStdString(text).replace(micro, QStringLiteral("\u00B5s"));
}

// Returns true for an empty field and clears number; returns false for text that is no number and
// leaves number as it was.
bool ParseFitNumber(const QLineEdit& edit, std::optional<double>& number) {
    const QString text = edit.text().trimmed();
    if (text.isEmpty()) {
        number.reset();
        return true;
    }
    bool ok = false;
    // The C locale goes first, so "1.5" means one and a half on every system; "1,5" fails there
    // and is then read by the system's locale, where a decimal comma may be valid.
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        value = QLocale::system().toDouble(text, &ok);
    }
    if (ok) {
        number = value;
    }
    return ok;
}

QString FitTimeText(std::optional<double> timeUs) {
    // Rounded for reading: 1234.5678 becomes 1234.57. FitExactText is the one to use when the
    // number must survive being read back.
    return timeUs ? QString::fromStdString(FormatSignificant(*timeUs, kWindowDigits)) : QString();
}

QString FitExactText(std::optional<double> number) {
    if (!number) {
        return {};
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // 0.1 as "0.1", always with a point. That never needs 64 characters, so the error code is not
    // looked at. It adds no terminating null, hence the explicit length below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *number);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

void ShowFitFieldError(QLabel* message, const FitFieldError& error) {
    message->setText(error.text);
    // An error may belong to no field. Otherwise the whole text is selected, so that typing
    // replaces it.
    if (error.edit) {
        error.edit->setFocus();
        error.edit->selectAll();
    }
}

std::optional<FitFieldError> ParseFitWindow(QLineEdit* from, QLineEdit* to, FitWindow& window) {
    // Each tuple pairs a field with the place for its value and the name for the message. The
    // first bad field ends the loop, and what was stored before stays: with From "10" and To
    // "abc", window.fromUs is 10 and the error names To.
    for (auto [edit, end, name] :
         {std::tuple{from, &window.fromUs, "From"}, std::tuple{to, &window.toUs, "To"}}) {
        if (!ParseFitNumber(*edit, *end)) {
            // Passing both texts to one arg call replaces them in a single pass, so a typed "%1"
            // is not taken for a placeholder.
            return FitFieldError{QStringLiteral("%1: \"%2\" is not a number of microseconds.")
                                     .arg(QString::fromLatin1(name), edit->text()),
                                 edit};
        }
    }
    return std::nullopt;
}

// On success the message keeps its old text; clearing it is up to the caller.
bool ReadFitWindow(QLineEdit* from, QLineEdit* to, QLabel* message, FitWindow& window) {
    if (const std::optional<FitFieldError> error = ParseFitWindow(from, to, window)) {
        ShowFitFieldError(message, *error);
        return false;
    }
    return true;
}

void FillFitTable(QTableWidget* table, const std::vector<std::string>& header,
                  const std::vector<std::vector<std::string>>& rows) {
    // Dropping all rows first deletes the old items, so no cell of an earlier result remains where
    // a new row is shorter.
    table->setRowCount(0);
    table->setColumnCount(static_cast<int>(header.size()));
    QStringList titles;
    for (const std::string& title : header) {
        titles << FitTextWithMicroSign(title);
    }
    // Labels reach only columns that exist, so the column count is set before.
    table->setHorizontalHeaderLabels(titles);
    table->horizontalHeader()->setVisible(!rows.empty());
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Bounded by both sizes: with three titles, a row of four cells loses the last, and a row
        // of two leaves the third column empty. The table takes ownership of the items.
        for (std::size_t c = 0; c < rows[r].size() && c < header.size(); ++c) {
            table->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(FitTextWithMicroSign(rows[r][c])));
        }
    }
    // After the cells, since the heights are measured from their contents.
    table->resizeRowsToContents();
}

void HoldFitTableToItsColumns(QTableWidget* table) {
    // Columns of 300 in all, a frame of 1 and a scroll bar of 17 give 319. The scroll bar is
    // counted even while hidden, so that it takes no room from the columns when it appears. Call
    // this after filling, as the sum uses the current widths.
    table->setMinimumWidth(table->horizontalHeader()->length() + 2 * table->frameWidth() +
                           table->verticalScrollBar()->sizeHint().width());
}

std::vector<std::vector<std::string>> FitTableCells(const std::vector<FitTableRow>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const FitTableRow& row : rows) {
        // The order must match the titles passed to FillFitTable, which pairs cells and columns by
        // position only.
        cells.push_back({row.name, row.value, row.standardError});
    }
    return cells;
}
