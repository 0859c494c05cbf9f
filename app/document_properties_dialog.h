#pragma once
// File > Properties...: the measurement details of the active document,
// shown read-only, and its sample, operator and notes, which the user may
// edit. Every text that comes from the file is shown as plain text.

#include <QDialog>

#include "record/user_details.h"

class CWQDDoc;
class QLineEdit;
class QPlainTextEdit;

class DocumentPropertiesDialog : public QDialog {
public:
    DocumentPropertiesDialog(const CWQDDoc& doc, QWidget* parent);

    // What the fields hold now.
    UserDetails Entered() const;

private:
    QLineEdit* m_sample = nullptr;
    QLineEdit* m_operator = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

// Shows the dialog for doc. OK takes the entries into the document, which a
// change marks modified; entries it cannot take are reported and the dialog
// stays open. Entries that would replace details that could not be read are
// taken only when the user says yes to that; no goes back to the dialog, the
// document unchanged. False when cancelled.
bool EditDocumentProperties(CWQDDoc& doc, QWidget* parent);
