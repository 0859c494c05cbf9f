/*
 * Edits a list of field and value pairs in a two-column table, with a combo box in the first
 * column and typed text in the second. Show fills the table from JSON and Read builds JSON from
 * whatever the rows hold at that moment, so the table itself is the store. Edits in a cell, in a
 * combo box or through the two buttons end in m_changed, whose receiver can then call Read. Rows
 * inserted by Show do not report a change.
 */
#include "app/series/settings_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "app/series/field_choice.h"
#include "framework/ddx.h"

namespace {

enum Column { kField, kValue, kColumns };
// With a header of 25 pixels, rows of 30 and a frame of 1, the constructor limits the table to 25
// + 4 * 30 + 2 * 1 = 147 pixels.
constexpr int kRowsInView = 4;

}  // namespace

SettingsEditor::SettingsEditor(std::function<void()> changed, QWidget* parent)
    : QWidget(parent), m_changed(std::move(changed)) {
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName(QStringLiteral("seriesSettings"));
    m_table->setAccessibleName(QStringLiteral("Settings of every step"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    m_table->horizontalHeader()->setSectionResizeMode(kField, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // A few rows in view; more scroll.
    m_table->setMaximumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              kRowsInView * m_table->verticalHeader()->defaultSectionSize() +
                              2 * m_table->frameWidth());
    m_table->setToolTip(
        QStringLiteral("Settings every step starts from, over the base: a field and its value"));
    auto* add = new QPushButton(QStringLiteral("Add setting"), this);
    add->setObjectName(QStringLiteral("seriesAddSetting"));
    auto* remove = new QPushButton(QStringLiteral("Remove setting"), this);
    remove->setObjectName(QStringLiteral("seriesRemoveSetting"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveCurrentRow(); });
    connect(m_table, &QTableWidget::itemChanged, this, [this] { m_changed(); });
}

void SettingsEditor::InsertRow(const std::string& field, const QString& value) {
    // setItem would make the table emit itemChanged and so call m_changed; blocked, Show stays
    // quiet and AddRow reports once by itself.
    const QSignalBlocker quiet(m_table);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    QComboBox* choice = MakeFieldChoice(FieldsOffered::All, field, m_table);
    m_table->setCellWidget(row, kField, choice);
    m_table->setItem(row, kValue, new QTableWidgetItem(value));
    // A cell widget's change does not reach itemChanged, so each combo box reports for itself.
    // Connected only after the field was chosen, which therefore counts as no edit.
    connect(choice, &QComboBox::currentIndexChanged, this, [this] { m_changed(); });
}

void SettingsEditor::Show(const nlohmann::ordered_json& settings) {
    m_table->setRowCount(0);
    for (const auto& [key, value] : settings.items()) {
        InsertRow(key, QString::fromStdString(SettingValueText(value)));
    }
}

SettingsReading SettingsEditor::Read() const {
    SettingsReading reading;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // The cast holds because InsertRow is the one place that makes rows, and it puts a combo
        // box in each.
        const auto* choice = static_cast<const QComboBox*>(m_table->cellWidget(row, kField));
        const QTableWidgetItem* item = m_table->item(row, kValue);
        const std::string text = item ? item->text().trimmed().toStdString() : std::string();
        const std::optional<nlohmann::ordered_json> value = SettingValueOfText(text);
        if (!value) {
            reading.error = "Row " + std::to_string(row + 1) + " (" +
                            choice->currentText().toStdString() + "): " + kMsgEnterNumber;
            return reading;
        }
        // When two rows choose the same field the lower one wins: A = 1, B = 2, A = 3 reads as A =
        // 3, B = 2.
        reading.settings[ChosenField(*choice)] = *value;
    }
    return reading;
}

// Takes the first entry of SettingFields() that no row has chosen: with fields A, B, C and rows
// for A and C, the new row gets B.
void SettingsEditor::AddRow() {
    std::set<std::string> set;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        set.insert(ChosenField(*static_cast<const QComboBox*>(m_table->cellWidget(row, kField))));
    }
    std::string field;
    for (const SettingField& candidate : SettingFields()) {
        if (!set.count(candidate.name)) {
            field = candidate.name;
            break;
        }
    }
    InsertRow(field, QString());
    m_table->setCurrentCell(m_table->rowCount() - 1, kValue);
    m_changed();
}

void SettingsEditor::RemoveCurrentRow() {
    // Without a current cell currentRow() is -1; then nothing is removed and no change is
    // reported.
    if (m_table->currentRow() >= 0) {
        m_table->removeRow(m_table->currentRow());
        m_changed();
    }
}
