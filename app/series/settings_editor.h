#pragma once
// The settings every step of a plan starts from, over its base: rows of a
// field, chosen by its label and unit, and a value. The plan keeps them under
// the record's names.

#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>

#include "series/plan_rows.h"

class QTableWidget;

class SettingsEditor : public QWidget {
public:
    // changed is called after every edit.
    SettingsEditor(std::function<void()> changed, QWidget* parent);

    void Show(const nlohmann::ordered_json& settings);
    // The settings of the rows; the error names the row that does not read
    // ("Row 2 (Averages): Please enter a number.").
    SettingsReading Read() const;

    // Adds a row of the first field not set yet, its value to be typed.
    void AddRow();
    void RemoveCurrentRow();

private:
    void InsertRow(const std::string& field, const QString& value);

    std::function<void()> m_changed;
    QTableWidget* m_table = nullptr;
};
