/*
 * Fits the running averages of several documents at once and shows the result as a table, a chart
 * and text to copy or save. The dialog holds no list of documents but a callback, m_documents,
 * which it calls on Fit and once in the first Present, for the table's size. OnFit empties the
 * table and the members m_results, m_csv and m_fitted, then fills them again only if the fit
 * succeeds; the copy and save buttons and the chart read those members. FitFilesTogether supplies
 * a callback that owns the documents it read, so they live as long as the dialog.
 */
#include "app/fit/global_fit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "analysis/fit_report.h"
#include "app/fit/fit_controls.h"
#include "app/pictures/chart_canvas.h"
#include "framework/atomic_file.h"
#include "framework/host.h"
#include "framework/qt/screen_fit.h"
#include "record/csv_text.h"
#include "record/document_io.h"
#include "record/wqddoc.h"

namespace {

// Pairs of a label and its pattern, parted by bars, with a double bar at the end.
constexpr const char* kCsvFilter = "CSV files (*.csv)|*.csv|All files (*.*)|*.*||";
constexpr const char* kNoFitYet = "The documents and their fit appear here after Fit.";
// Room for the chart beside the table.
constexpr int kChartWidth = 480;
constexpr int kChartHeight = 360;

// The table's rows as CSV, under the table's column titles.
std::string TableCsv(const std::vector<FitTableRow>& rows) {
    std::string text = CsvLine(FitTableHeader());
    for (const FitTableRow& row : rows) {
        text += CsvLine({row.name, row.value, row.standardError});
    }
    return text;
}

// The names that can be shared, in the order of their check boxes.
std::vector<std::string> ShareableNames() {
    // Covers the largest model, as the boxes are made once; ShowSharedChoices then hides those the
    // chosen model lacks.
    std::vector<std::string> names;
    for (int i = 0; i < kMaxFitComponents; ++i) {
        names.push_back(TauName(i));
    }
    names.emplace_back(kBetaName);
    return names;
}

// The height that fitting the rows to their contents gives a row of text.
int TextRowHeight(QTableWidget& table) {
    // With rows in the table the first one stands for all. An empty table gets a row for the
    // measurement, and setRowCount(0) deletes it together with its item. The blocker keeps the
    // table's own signals from announcing that row.
    if (table.rowCount() > 0) {
        return table.rowHeight(0);
    }
    const QSignalBlocker quiet(&table);
    table.setRowCount(1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("0")));
    table.resizeRowToContents(0);
    const int height = table.rowHeight(0);
    table.setRowCount(0);
    return height;
}

}  // namespace

GlobalFitDialog::GlobalFitDialog(Documents documents, const QString& prompt, QWidget* parent)
    : QDialog(parent), m_documents(std::move(documents)) {
    setObjectName(QStringLiteral("globalFit"));
    setWindowTitle(QStringLiteral("Fit documents together"));
    setModal(false);
    // Comes first: the two calls after it use m_form, m_shared and m_message, which are null or
    // empty until the controls exist.
    BuildControls();
    ShowSharedChoices();
    m_message->setText(prompt);
}

void GlobalFitDialog::Present() {
    show();
    // Laid out on the screen, the table's place is known.
    if (!m_bPresented) {
        m_bPresented = true;
        // Only the first showing sets the size; a later Present leaves the window as the user
        // sized it. The documents are asked for here just to count them.
        GrowForTable(RowsOfAFit(m_documents().size()));
    }
    raise();
    activateWindow();
}

void GlobalFitDialog::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_form = AddFitFormRows(form, this);
    auto* shared = new QHBoxLayout;
    for (const std::string& name : ShareableNames()) {
        // The text of the box is also its key: ShowSharedChoices compares it with the model's
        // parameter names and SharedNames hands it to the fit. Another label would break both.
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
    m_copyCsv = FitButton("Copy CSV", "fitCopyCsv", this);
    m_saveCsv = FitButton("Save CSV...", "fitSaveCsv", this);
    for (QPushButton* button : {m_copyCsv, m_saveCsv}) {
        button->setEnabled(false);
        results.buttons->addButton(button, QDialogButtonBox::ActionRole);
    }

    // The chart beside the table.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    // replaceWidget returns the layout item that held the table, which now belongs to the caller,
    // hence the delete. The table itself lives on and moves into the splitter.
    delete layout->replaceWidget(m_table, split);
    split->addWidget(m_table);
    // The callback reads m_fitted when the chart is drawn, so OnFit only changes the vector and
    // calls update().
    m_chart = new ChartCanvas(
        [this](CDC* pDC, const CRect& rect) {
            return DrawFitTogether(pDC, rect, m_fitted).has_value();
        },
        kNoFitYet, this);
    m_chart->setObjectName(QStringLiteral("fitTogetherChart"));
    m_chart->setMinimumSize(kChartWidth, kChartHeight);
    split->addWidget(m_chart);
    split->setStretchFactor(1, 1);

    connect(m_form.model, &QComboBox::currentIndexChanged, this, [this] { ShowSharedChoices(); });
    connect(m_form.components, &QSpinBox::valueChanged, this, [this] { ShowSharedChoices(); });
    connect(fit, &QPushButton::clicked, this, [this] { OnFit(); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyResults(); });
    connect(m_copyCsv, &QPushButton::clicked, this, [this] { OnCopyCsv(); });
    connect(m_saveCsv, &QPushButton::clicked, this, [this] { OnSaveCsv(); });
}

void GlobalFitDialog::ShowSharedChoices() {
    const std::vector<std::string> names = m_form.ChosenParameters();
    for (QCheckBox* box : m_shared) {
        const std::string name = box->text().toStdString();
        // Hiding a box leaves its tick alone, so a parameter that comes back with another model is
        // shared or not as before.
        box->setVisible(std::find(names.begin(), names.end(), name) != names.end());
    }
}

std::vector<std::string> GlobalFitDialog::SharedNames() const {
    std::vector<std::string> shared;
    for (QCheckBox* box : m_shared) {
        // isVisibleTo asks whether the box would show with the dialog; isVisible would also be
        // false while the dialog itself is hidden. A box that is ticked but hidden does not count.
        if (box->isVisibleTo(this) && box->isChecked()) {
            shared.push_back(box->text().toStdString());
        }
    }
    return shared;
}

void GlobalFitDialog::OnFit() {
    FitRequest request = m_form.Request();
    // Returns before anything is cleared, so a mistyped time leaves the last fit's table, texts
    // and chart in place.
    if (!ReadFitWindow(m_form.from, m_form.to, m_message, request.window)) {
        return;
    }
    // The pointers in this list are used until the end of the function, so whoever supplies the
    // callback must keep the documents alive that long. names, docs, checked and the fit's curves
    // share one index.
    const std::vector<ComparisonSet::CheckedDocument> checked = m_documents();
    std::vector<std::string> names;
    std::vector<const CWQDDoc*> docs;
    for (const ComparisonSet::CheckedDocument& document : checked) {
        names.push_back(document.name);
        docs.push_back(document.doc);
    }
    FillFitTable(m_table, FitTableHeader(), {});
    HoldFitTableToItsColumns(m_table);
    m_results.clear();
    m_csv.clear();
    m_fitted.clear();
    // update() only schedules the drawing. It happens back in the event loop, when a successful
    // fit has already filled m_fitted, so there is no second call below.
    m_chart->update();
    for (QPushButton* button : {m_copy, m_copyCsv, m_saveCsv}) {
        button->setEnabled(false);
    }
    if (docs.size() < 2) {
        m_message->setText(QStringLiteral("Check at least two documents to fit them together."));
        return;
    }
    const GlobalFitOutcome outcome = FitDocuments(docs, names, request, SharedNames());
    if (!outcome.Ok()) {
        m_message->setText(FitTextWithMicroSign(outcome.error));
        return;
    }
    m_message->setText(QString());
    const std::vector<FitTableRow> rows = GlobalFitTableRows(outcome.fit, names);
    FillFitTable(m_table, FitTableHeader(), FitTableCells(rows));
    HoldFitTableToItsColumns(m_table);
    m_results = GlobalFitTableText(outcome.fit, names);
    m_csv = TableCsv(rows);
    for (std::size_t d = 0; d < checked.size(); ++d) {
        // Keeps what CopyChartData returns and not the document pointer, since the chart is drawn
        // again long after this function ends.
        m_fitted.push_back(
            {names[d], checked[d].colour, CopyChartData(*docs[d]), outcome.fit.curves[d]});
    }
    for (QPushButton* button : {m_copy, m_copyCsv, m_saveCsv}) {
        button->setEnabled(true);
    }
    GrowForTable(m_table->rowCount());
}

void GlobalFitDialog::OnCopyResults() {
    if (!m_results.empty() && !AfxHost().SetClipboardText(m_results)) {
        AfxMessageBox("Cannot copy the results: the clipboard cannot be opened.");
    }
}

void GlobalFitDialog::OnCopyCsv() {
    if (!m_csv.empty() && !AfxHost().SetClipboardText(m_csv)) {
        AfxMessageBox("Cannot copy the results: the clipboard cannot be opened.");
    }
}

void GlobalFitDialog::OnSaveCsv() {
    if (m_csv.empty()) {
        return;
    }
    const FileDialogRequest request{false, "csv", "fit-together.csv",
                                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kCsvFilter};
    if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
        // An empty text means the file was written.
        if (const std::string error = ReplaceFileAtomically(*path, m_csv); !error.empty()) {
            AfxMessageBox(error);
        }
    }
}

int GlobalFitDialog::RowsOfAFit(std::size_t documents) const {
    // A fit of that shape; its table has the rows of every fit of it.
    const FitRequest request = m_form.Request();
    // The curves are blank: only their number, model and component count matter, since the rows
    // are counted and thrown away. Three documents with two components give three curves of two
    // components each.
    ExpFit curve;
    curve.model = request.model;
    curve.components.resize(static_cast<std::size_t>(request.components));
    GlobalFit shape;
    shape.curves.assign(documents, curve);
    shape.shared = SharedNames();
    shape.weighted = request.weighting != FitWeighting::None;
    return static_cast<int>(GlobalFitTableRows(shape, std::vector<std::string>(documents)).size());
}

void GlobalFitDialog::GrowForTable(int rows) {
    // Brings the geometry up to date; otherwise the table's height below could be the one from
    // before the last change.
    layout()->activate();
    const int rowHeight = TextRowHeight(*m_table);
    // The rows, the column titles (shown with results), the frame and the
    // scroll bar of a table wider than its place.
    const int wanted =
        rows * rowHeight + m_table->horizontalHeader()->sizeHint().height() +
        2 * m_table->frameWidth() +
        (m_table->horizontalScrollBar()->isVisible() ? m_table->horizontalScrollBar()->height()
                                                     : 0);
    // 12 rows of 24 pixels, titles of 26 and a frame of 1 want 288 + 26 + 2 = 316 pixels; a table
    // 200 high misses 116, which the window gains. A table 400 high gives -84, taken as 0 below,
    // so the window does not shrink.
    const int missing = wanted - m_table->height();
    const QSize grown = size().expandedTo(minimumSizeHint()) + QSize(0, std::max(0, missing));
    if (grown != size()) {
        ResizeWithinScreen(*this, grown);
    }
}

void FitFilesTogether(const std::vector<std::string>& paths, QWidget* parent) {
    // Shared because std::function needs a callable that can be copied, and a vector of unique_ptr
    // cannot be. The lambda's copy of the pointer keeps the documents alive after this function
    // returns.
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
            for (std::size_t i = 0; i < read->size(); ++i) {
                const CWQDDoc& doc = *(*read)[i];
                // The colour number is the position among the documents read, not among the paths:
                // if the second of three files fails, the third gets 1.
                documents.push_back({doc.GetTitle(), &doc, static_cast<int>(i)});
            }
            return documents;
        },
        QStringLiteral("Press Fit to fit these %1 documents together.").arg(read->size()), parent);
    // Without this, closing would only hide the dialog, and the documents would stay in memory.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Present();
}
