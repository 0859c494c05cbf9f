#include "app/browser/measurement_browser.h"

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/browser/browser_model.h"
#include "app/browser/chart_preview.h"
#include "app/fit/global_fit_dialog.h"
#include "framework/host.h"
#include "record/export_folder.h"

namespace {

constexpr int kInitialWidth = 1200;
constexpr int kInitialHeight = 700;
constexpr int kRowsForColumnWidths = 50;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

MeasurementBrowser::MeasurementBrowser(const std::string& folder, Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Window), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("measurementBrowser"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kInitialWidth, kInitialHeight);
    BuildWidgets();
    // The scan's reports come through this window's event queue, and none
    // after the window is gone.
    const FolderScan::PostBack toThisWindow = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    m_scan = std::make_unique<FolderScan>(
        toThisWindow,
        FolderScan::Reports{[this](std::size_t toRead) { OnLookStarted(toRead); },
                            [this](std::vector<ScannedDocument> batch) {
                                m_nRead += batch.size();
                                m_model->Take(std::move(batch));
                                UpdateStatus();
                            },
                            [this](FolderScan::Found found) { OnLookFinished(std::move(found)); }});
    SetFolder(folder, false);
}

MeasurementBrowser::~MeasurementBrowser() {
    // The look stops before the table it fills goes.
    m_scan.reset();
}

void MeasurementBrowser::BuildWidgets() {
    m_folderLabel = new QLabel(this);
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setObjectName(QStringLiteral("browserFolder"));
    auto* choose = Button("&Choose folder...", "browserChooseFolder", this);
    m_subfolders = new QCheckBox(QStringLiteral("Include &subfolders"), this);
    m_subfolders->setObjectName(QStringLiteral("browserSubfolders"));
    m_filterText = new QLineEdit(this);
    m_filterText->setObjectName(QStringLiteral("browserFilter"));
    m_filterText->setPlaceholderText(QStringLiteral("Filter by file name, sample or notes"));
    m_filterText->setAccessibleName(QStringLiteral("Filter"));
    m_filterText->setClearButtonEnabled(true);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Folder:"), this));
    top->addWidget(m_folderLabel, 1);
    top->addWidget(choose);
    top->addWidget(m_subfolders);
    top->addWidget(m_filterText, 1);

    m_model = new BrowserModel(this);
    m_filter = new BrowserFilter(this);
    m_filter->setSourceModel(m_model);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("browserTable"));
    m_table->setAccessibleName(QStringLiteral("Documents of the folder"));
    m_table->setModel(m_filter);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(BrowserModel::File, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Column widths from the texts of the first rows, so that fitting them
    // to a folder of thousands of documents takes no time.
    m_table->horizontalHeader()->setResizeContentsPrecision(kRowsForColumnWidths);
    m_preview = new ChartPreview(this);
    auto* split = new QSplitter(this);
    split->addWidget(m_table);
    split->addWidget(m_preview);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_open = Button("&Open", "browserOpen", this);
    m_compare = Button("Com&pare", "browserCompare", this);
    m_exportCsv = Button("Export &CSV...", "browserExportCsv", this);
    m_exportJson = Button("Export &JSON...", "browserExportJson", this);
    m_fitTogether = Button("Fit &together...", "browserFitTogether", this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("browserStatus"));
    m_status->setTextFormat(Qt::PlainText);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* button : {m_open, m_compare, m_exportCsv, m_exportJson, m_fitTogether}) {
        bottom->addWidget(button);
    }
    bottom->addStretch(1);
    bottom->addWidget(m_status);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle,
            qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, [this] { Look(); });
    connect(choose, &QPushButton::clicked, this, [this] { OnChooseFolder(); });
    connect(m_subfolders, &QCheckBox::toggled, this,
            [this](bool checked) { SetFolder(m_folder, checked); });
    connect(m_filterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter->SetText(text);
        UpdateStatus();
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    // Enter, or a double click (a single one where the platform activates so).
    connect(m_table, &QAbstractItemView::activated, this, [this] { OpenSelected(); });
    connect(m_open, &QPushButton::clicked, this, [this] { OpenSelected(); });
    connect(m_compare, &QPushButton::clicked, this, [this] { CompareSelected(); });
    connect(m_exportCsv, &QPushButton::clicked, this, [this] { ExportSelected(DataFormat::Csv); });
    connect(m_exportJson, &QPushButton::clicked, this,
            [this] { ExportSelected(DataFormat::Json); });
    connect(m_fitTogether, &QPushButton::clicked, this, [this] { FitSelectedTogether(); });
    OnSelectionChanged();
}

void MeasurementBrowser::SetFolder(const std::string& folder, bool recursive) {
    m_folder = folder;
    m_bRecursive = recursive;
    setWindowTitle(QStringLiteral("Browse ") + Text(folder));
    m_folderLabel->setText(Text(folder));
    {
        const QSignalBlocker quiet(m_subfolders);
        m_subfolders->setChecked(recursive);
    }
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_model->Clear();
    m_preview->Show("");
    m_bLookAgain = false;
    m_bFitColumns = true;
    m_scan->Start(m_folder, m_bRecursive, {});
}

void MeasurementBrowser::Look() {
    if (m_scan->IsRunning()) {
        // Looked at again once this look is over.
        m_bLookAgain = true;
        return;
    }
    m_bLookAgain = false;
    m_scan->Start(m_folder, m_bRecursive, m_model->Stamps());
}

void MeasurementBrowser::OnLookStarted(std::size_t toRead) {
    m_nToRead = toRead;
    m_nRead = 0;
    UpdateStatus();
}

void MeasurementBrowser::OnLookFinished(FolderScan::Found found) {
    m_model->KeepOnly(found.files);
    QStringList folders;
    for (const std::string& folder : found.folders) {
        folders << Text(folder);
    }
    const QStringList watched = m_watcher->directories();
    for (const QString& folder : folders) {
        if (!watched.contains(folder)) {
            m_watcher->addPath(folder);
        }
    }
    UpdateStatus();
    if (m_bFitColumns) {
        // Once for a folder chosen: later the user's widths stay.
        m_table->resizeColumnsToContents();
        m_bFitColumns = false;
    }
    if (m_bLookAgain) {
        Look();
    }
    // The preview follows a file that changed.
    OnSelectionChanged();
}

std::vector<std::string> MeasurementBrowser::SelectedFiles() const {
    std::vector<std::string> files;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        files.push_back(m_model->Document(m_filter->mapToSource(index).row()).path);
    }
    return files;
}

void MeasurementBrowser::OnSelectionChanged() {
    const std::vector<std::string> files = SelectedFiles();
    for (QPushButton* button : {m_open, m_compare, m_exportCsv, m_exportJson}) {
        button->setEnabled(!files.empty());
    }
    m_fitTogether->setEnabled(files.size() >= 2);
    const std::string shown = files.size() == 1 ? files.front() : std::string();
    if (shown != m_preview->Path() || !shown.empty()) {
        m_preview->Show(shown);
    }
}

void MeasurementBrowser::OpenSelected() {
    for (const std::string& file : SelectedFiles()) {
        m_actions.open(file);
    }
}

void MeasurementBrowser::CompareSelected() {
    const std::vector<std::string> files = SelectedFiles();
    if (!files.empty()) {
        m_actions.compare(files);
    }
}

void MeasurementBrowser::FitSelectedTogether() {
    FitFilesTogether(SelectedFiles(), this);
}

void MeasurementBrowser::ExportSelected(DataFormat format) {
    const std::vector<std::string> files = SelectedFiles();
    if (files.empty()) {
        return;
    }
    FileDialogRequest request;
    request.bFolder = true;
    const std::optional<std::string> folder = AfxHost().RunFileDialog(request);
    if (!folder) {
        return;
    }
    const std::vector<std::string> failures = ExportFilesToFolder(files, *folder, format);
    if (failures.empty()) {
        m_status->setText(
            QStringLiteral("Exported %1 documents to %2.").arg(files.size()).arg(Text(*folder)));
        return;
    }
    std::string text = "Not everything could be exported:";
    for (const std::string& failure : failures) {
        text += "\n" + failure;
    }
    AfxMessageBox(text);
}

void MeasurementBrowser::OnChooseFolder() {
    FileDialogRequest request;
    request.bFolder = true;
    if (const std::optional<std::string> folder = AfxHost().RunFileDialog(request)) {
        SetFolder(*folder, m_bRecursive);
    }
}

void MeasurementBrowser::UpdateStatus() {
    const int shown = m_filter->rowCount();
    const int listed = m_model->rowCount();
    QString text = shown == listed ? QStringLiteral("%1 documents").arg(listed)
                                   : QStringLiteral("%1 of %2 documents").arg(shown).arg(listed);
    if (m_scan->IsRunning() && m_nToRead > 0) {
        text += QStringLiteral(" (reading %1 of %2)").arg(m_nRead).arg(m_nToRead);
    }
    m_status->setText(text);
}
