#include "app/fit/global_fit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "analysis/fit_report.h"
#include "app/fit/fit_controls.h"
#include "framework/host.h"
#include "record/document_io.h"
#include "record/wqddoc.h"

namespace {

// The names that can be shared, in the order of their check boxes.
std::vector<std::string> ShareableNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kMaxFitComponents; ++i) {
        names.push_back(TauName(i));
    }
    names.emplace_back(kBetaName);
    return names;
}

}  // namespace

GlobalFitDialog::GlobalFitDialog(Documents documents, const QString& prompt, QWidget* parent)
    : QDialog(parent), m_documents(std::move(documents)) {
    setObjectName(QStringLiteral("globalFit"));
    setWindowTitle(QStringLiteral("Fit documents together"));
    setModal(false);
    BuildControls();
    ShowSharedChoices();
    m_message->setText(prompt);
}

void GlobalFitDialog::Present() {
    show();
    raise();
    activateWindow();
}

void GlobalFitDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_form = AddFitFormRows(form, this);
    auto* shared = new QHBoxLayout;
    for (const std::string& name : ShareableNames()) {
        auto* box = new QCheckBox(QString::fromStdString(name), this);
        box->setObjectName(QStringLiteral("fitShare_") + QString::fromStdString(name));
        box->setChecked(true);
        shared->addWidget(box);
        m_shared.push_back(box);
    }
    form->addRow(QStringLiteral("Shared:"), shared);
    layout->addLayout(form);

    QPushButton* fit = FitButton("Fit", "fitRun", this);
    fit->setDefault(true);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(fit);
    layout->addLayout(actions);

    const FitResultControls results = AddFitResults(layout, this);
    m_message = results.message;
    m_table = results.table;
    m_copy = results.copy;

    connect(m_form.model, &QComboBox::currentIndexChanged, this, [this] { ShowSharedChoices(); });
    connect(m_form.components, &QSpinBox::valueChanged, this, [this] { ShowSharedChoices(); });
    connect(fit, &QPushButton::clicked, this, [this] { OnFit(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyResults(); });
}

void GlobalFitDialog::ShowSharedChoices() {
    const std::vector<std::string> names = m_form.ChosenParameters();
    for (QCheckBox* box : m_shared) {
        const std::string name = box->text().toStdString();
        box->setVisible(std::find(names.begin(), names.end(), name) != names.end());
    }
}

void GlobalFitDialog::OnFit() {
    FitRequest request = m_form.Request();
    if (!ReadFitWindow(m_form.from, m_form.to, m_message, request.window)) {
        return;
    }
    std::vector<std::string> shared;
    for (QCheckBox* box : m_shared) {
        if (box->isVisibleTo(this) && box->isChecked()) {
            shared.push_back(box->text().toStdString());
        }
    }
    std::vector<std::string> names;
    std::vector<const CWQDDoc*> docs;
    for (const ComparisonSet::CheckedDocument& checked : m_documents()) {
        names.push_back(checked.name);
        docs.push_back(checked.doc);
    }
    FillFitTable(m_table, FitTableHeader(), {});
    m_results.clear();
    m_copy->setEnabled(false);
    if (docs.size() < 2) {
        m_message->setText(QStringLiteral("Check at least two documents to fit them together."));
        return;
    }
    const GlobalFitOutcome outcome = FitDocuments(docs, names, request, shared);
    if (!outcome.Ok()) {
        m_message->setText(FitTextWithMicroSign(outcome.error));
        return;
    }
    m_message->setText(QString());
    FillFitTable(m_table, FitTableHeader(), FitTableCells(GlobalFitTableRows(outcome.fit, names)));
    m_results = GlobalFitTableText(outcome.fit, names);
    m_copy->setEnabled(true);
}

void GlobalFitDialog::OnCopyResults() {
    if (!m_results.empty() && !AfxHost().SetClipboardText(m_results)) {
        AfxMessageBox("Cannot copy the results: the clipboard cannot be opened.");
    }
}

void FitFilesTogether(const std::vector<std::string>& paths, QWidget* parent) {
    auto read = std::make_shared<std::vector<std::unique_ptr<CWQDDoc>>>();
    for (const std::string& path : paths) {
        if (std::unique_ptr<CWQDDoc> doc = ReadDocumentFile(path)) {
            read->push_back(std::move(doc));
        }
    }
    if (read->size() < 2) {
        AfxMessageBox("Fitting documents together takes at least two documents that can be read.");
        return;
    }
    auto* dialog = new GlobalFitDialog(
        [read] {
            std::vector<ComparisonSet::CheckedDocument> documents;
            for (const std::unique_ptr<CWQDDoc>& doc : *read) {
                documents.push_back({doc->GetTitle(), doc.get(), 0});
            }
            return documents;
        },
        QStringLiteral("Press Fit to fit these %1 documents together.").arg(read->size()), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Present();
}
