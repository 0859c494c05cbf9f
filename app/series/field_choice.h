#pragma once
// A choice of the run's fields by their labels and units ("Actinic amplitude
// [mA]"), each holding the record's name (m_nActinicAmplitude) that the plan
// file keeps.

#include <string>

class QComboBox;
class QWidget;

enum class FieldsOffered {
    Numbers,  // the fields a ladder can step: all but the flags
    All,
};

// The choice, with chosen chosen (the first field when it is none of them).
QComboBox* MakeFieldChoice(FieldsOffered offered, const std::string& chosen, QWidget* parent);
// The record's name of the field chosen.
std::string ChosenField(const QComboBox& choice);
