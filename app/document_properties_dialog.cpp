/*
 * Shows what is known of a document as read-only labels above three editable fields, and stores
 * the entries when the user confirms them. The dialog only reads the document: it copies sample,
 * operator and notes into its fields, and Entered collects them again. EditDocumentProperties does
 * the writing in a loop: run the dialog, settle what becomes of unreadable details, then hand the
 * entries to TakeUserDetails. A refusal or an error shows the same dialog again with the typed
 * text still in it.
 */
#include "app/document_properties_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <optional>

#include "framework/host.h"
#include "record/details_description.h"
#include "record/details_trailer.h"
#include "record/short_document.h"
#include "record/wqddoc.h"

namespace {

// A label that never reads its text as rich text, and lets it be copied.
QLabel* PlainLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel's default format guesses from the content, so a value that looks like HTML would be
    // rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// What becomes of details that could not be read: kept, unless the entries
// would change them and the user agrees that they are replaced; nothing
// when the user does not.
std::optional<UnreadDetails> UnreadDetailsFor(const CWQDDoc& doc, const UserDetails& entered) {
    // Keep also stands for a document without a problem, so the question comes only when there is
    // a problem and the entries differ from the document's.
    if (doc.m_strDetailsProblem.empty() || !ChangesUserDetails(doc, entered)) {
        return UnreadDetails::Keep;
    }
    if (AfxMessageBox(DetailsProblemText(doc.m_strDetailsProblem) +
                          " Replace them with new details that hold the sample, the operator "
                          "and the notes? What the file holds after the data is then lost.",
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // Not the same as Keep: with Keep the caller goes on to store the entries, with nothing it
        // returns to the dialog.
        return std::nullopt;
    }
    return UnreadDetails::Replace;
}

// In the notes, Tab goes on to the next field as in every other one, and
// Ctrl+Tab types a tab.
class CtrlTabTypesATab : public QObject {
public:
    // The edit is the filter's parent and deletes it, which is why the constructor of the dialog
    // can create one without keeping the pointer.
    explicit CtrlTabTypesATab(QPlainTextEdit& edit) : QObject(&edit) {
        edit.setTabChangesFocus(true);
        edit.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt offers a key as ShortcutOverride before it looks for shortcuts; accepting that makes
        // the key arrive as an ordinary KeyPress. Both events are therefore handled.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        const auto* pressed = static_cast<QKeyEvent*>(event);
        // The modifiers are compared as a whole, so Ctrl+Alt+Tab, for instance, passes through
        // untouched.
        if (pressed->key() != Qt::Key_Tab || pressed->modifiers() != Qt::ControlModifier) {
            return false;
        }
        // Before any shortcut of Ctrl+Tab, the key is the field's.
        event->accept();
        // One stroke can bring both events; typing on the ShortcutOverride as well would give two
        // tabs.
        if (event->type() == QEvent::KeyPress) {
            static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\t"));
        }
        return true;
    }
};

}  // namespace

DocumentPropertiesDialog::DocumentPropertiesDialog(const CWQDDoc& doc, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("propertiesDialog"));
    setWindowTitle(QStringLiteral("Properties of ") + QString::fromStdString(doc.GetTitle()));
    auto* layout = new QVBoxLayout(this);
    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("File:"),
                  PlainLabel(doc.GetPathName().empty() ? "not saved" : doc.GetPathName(), this));
    const std::vector<DetailLine> lines = DescribeDetails(doc);
    if (lines.empty()) {
        facts->addRow(PlainLabel("No measurement details.", this));
    }
    // With no lines this loop adds nothing, and the single row above stands in for the details.
    for (const auto& [label, value] : lines) {
        facts->addRow(PlainLabel(label + ":", this), PlainLabel(value, this));
    }
    layout->addLayout(facts);
    // An empty sentence means there is nothing to report, and no label is made.
    if (const std::string shortFile = ShortFileSentence(doc); !shortFile.empty()) {
        QLabel* problem = PlainLabel(shortFile, this);
        problem->setObjectName(QStringLiteral("propertiesFileProblem"));
        layout->addWidget(problem);
    }
    if (!doc.m_strDetailsProblem.empty()) {
        QLabel* problem = PlainLabel(DetailsProblemText(doc.m_strDetailsProblem), this);
        problem->setObjectName(QStringLiteral("propertiesProblem"));
        layout->addWidget(problem);
    }

    auto* entries = new QFormLayout;
    m_sample = new QLineEdit(QString::fromStdString(doc.m_details.sample), this);
    m_sample->setObjectName(QStringLiteral("propertiesSample"));
    m_operator = new QLineEdit(QString::fromStdString(doc.m_details.operatorName), this);
    m_operator->setObjectName(QStringLiteral("propertiesOperator"));
    m_notes = new QPlainTextEdit(QString::fromStdString(doc.m_details.notes), this);
    m_notes->setObjectName(QStringLiteral("propertiesNotes"));
    new CtrlTabTypesATab(*m_notes);
    entries->addRow(QStringLiteral("&Sample:"), m_sample);
    entries->addRow(QStringLiteral("&Operator:"), m_operator);
    entries->addRow(QStringLiteral("&Notes:"), m_notes);
    // The stretch gives the entries the spare height when the dialog grows, which leaves the facts
    // compact.
    layout->addLayout(entries, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Accepting only ends exec; the document is changed by EditDocumentProperties.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

UserDetails DocumentPropertiesDialog::Entered() const {
    // The braces fill UserDetails by position, so the order here must follow its fields. The texts
    // are UTF-8, as the constructor read them, and lines of the notes are separated by a newline
    // character.
    return {m_sample->text().toStdString(), m_operator->text().toStdString(),
            m_notes->toPlainText().toStdString()};
}

bool EditDocumentProperties(CWQDDoc& doc, QWidget* parent) {
    // Created once, outside the loop, so a further exec shows what the user typed and not the
    // document's values again.
    DocumentPropertiesDialog dialog(doc, parent);
    while (dialog.exec() == QDialog::Accepted) {
        const UserDetails entered = dialog.Entered();
        const std::optional<UnreadDetails> unread = UnreadDetailsFor(doc, entered);
        if (!unread) {
            continue;  // back to the entries, the document as it was
        }
        std::string error;
        // True ends the loop; on failure the text in error is shown and the dialog opens again.
        // Only Cancel or closing the dialog leads to the false at the end.
        if (TakeUserDetails(doc, entered, error, *unread)) {
            return true;
        }
        AfxMessageBox(error);
    }
    return false;
}
