/*
 * Fills a combo box with labels for the user and keeps each field's name as item data, which
 * ChosenField reads back.
 */
#include "app/series/field_choice.h"

#include <QComboBox>

#include "series/step_settings.h"

QComboBox* MakeFieldChoice(FieldsOffered offered, const std::string& chosen, QWidget* parent) {
    auto* choice = new QComboBox(parent);
    for (const SettingField& field : SettingFields()) {
        if (offered == FieldsOffered::Numbers && field.IsFlag()) {
            continue;
        }
        choice->addItem(QString::fromStdString(field.LabelWithUnit()),
                        QString::fromLatin1(field.name));
    }
    // findData gives -1 for an unknown name, which max turns into the first entry.
    choice->setCurrentIndex(std::max(0, choice->findData(QString::fromStdString(chosen))));
    return choice;
}

std::string ChosenField(const QComboBox& choice) {
    return choice.currentData().toString().toStdString();
}
