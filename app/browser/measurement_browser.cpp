/*
 * Lists a folder's documents in a table, previews the selected ones and hands them on to be
 * opened, compared, exported or fitted together. A look at the folder reports in steps, queued to
 * this window: how many files are to be read, the documents in batches, then the files and folders
 * found. Those folders are watched, and a change in them starts another look after a short pause,
 * or once the running look is over. The selection speaks in rows of the sorted and filtered table,
 * which are mapped to the model's rows before a document is taken.
 */
#include "app/browser/measurement_browser.h"

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browser/browser_model.h"
#include "app/browser/chart_preview.h"
#include "app/browser/column_fit.h"
#include "app/browser/cut_text_tips.h"
#include "app/fit/global_fit_dialog.h"
#include "framework/host.h"
#include "framework/qt/screen_fit.h"
#include "record/document_summary.h"
#include "record/export_folder.h"

namespace {

constexpr int kInitialWidth = 1200;
constexpr int kInitialHeight = 700;
// No column takes more than this many characters' width; its tool tips show the rest.
constexpr int kMaxColumnCharacters = 60;
// The profile's entry of the optional columns shown: a bit for each, by its
// place after the first optional one.
constexpr const char* kBrowserSection = "Browser";
constexpr const char* kColumnsEntry = "Columns";

// ActinicAmplitude gives 1, Samples 2, AveragesPlanned 4 and Period 8. The sum is kept in the
// profile, so changing the order of these columns in the enum would give stored choices another
// meaning.
int ColumnBit(int column) {
    return 1 << (column - BrowserModel::ActinicAmplitude);
}

// "1 document", "3 documents".
QString Documents(std::size_t count) {
    return count == 1 ? QStringLiteral("1 document") : QStringLiteral("%1 documents").arg(count);
}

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
    // Closing destroys the window, so a plain pointer kept to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kInitialWidth, kInitialHeight);
    // The widgets come before the scan, whose reports fill the model and the status line.
    // SetFolder comes last, as it needs both and starts the first look.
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
                                // Counted before the batch is moved away, and before UpdateStatus
                                // shows the number.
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
    // A folder whose name looks like markup is shown as written.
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
    auto* columns = new QToolButton(this);
    columns->setObjectName(QStringLiteral("browserColumns"));
    columns->setText(QStringLiteral("Co&lumns"));
    columns->setToolTip(QStringLiteral("Columns of the settings the runs were made with"));
    columns->setPopupMode(QToolButton::InstantPopup);
    m_columns = new QMenu(columns);
    columns->setMenu(m_columns);
    top->addWidget(columns);

    m_model = new BrowserModel(this);
    m_filter = new BrowserFilter(this);
    // The table sees the model only through the filter, so the row numbers it gives are the
    // filter's, not the model's.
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
    m_table->setItemDelegate(new CutTextTips(m_table));
    m_table->verticalHeader()->hide();
    // The notes are the last column and take whatever width the others leave.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_preview = new ChartPreview(this);
    m_split = new QSplitter(this);
    m_split->addWidget(m_table);
    m_split->addWidget(m_preview);
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 2);
    m_split->setChildrenCollapsible(false);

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
    layout->addWidget(m_split, 1);
    layout->addLayout(bottom);

    m_watcher = new QFileSystemWatcher(this);
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    // Each change starts the single-shot timer anew, so a burst of changes leads to one look, once
    // kSettleMs have passed without another.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle,
            qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, [this] { Look(); });
    connect(choose, &QPushButton::clicked, this, [this] { OnChooseFolder(); });
    // Switching subfolders on or off lists the same folder from scratch.
    connect(m_subfolders, &QCheckBox::toggled, this,
            [this](bool checked) { SetFolder(m_folder, checked); });
    connect(m_filterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter->SetText(text);
        // The status line counts the rows that pass the filter, so it follows each change of the
        // text.
        UpdateStatus();
    });
    // The selection model comes with setModel, so this connection has to be made after it.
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
    BuildColumnChoice();
    // Sets the buttons for the empty selection; it touches the buttons, the table and the preview,
    // so all of them must exist by now.
    OnSelectionChanged();
}

bool MeasurementBrowser::event(QEvent* event) {
    // Esc closes the window, as it closes a dialog. It is this window's key
    // before it is the main window's shortcut, which stops a measurement,
    // unless there is one to stop.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return QWidget::event(event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // While a measurement runs, Esc is left to the base class, so that it can reach the shortcut
    // that stops the run.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier ||
        (m_actions.measuring && m_actions.measuring())) {
        return QWidget::event(event);
    }
    // Accepting the ShortcutOverride claims Esc as an ordinary key for this window; Qt then
    // delivers the KeyPress, and only that one closes it.
    event->accept();
    if (type == QEvent::KeyPress) {
        close();
    }
    return true;
}

// Builds the menu from the optional columns and restores the choice kept in the profile; without
// an entry the value is 0 and all of them are hidden. Both the tool button and the header's
// context menu show this one menu, so their check marks cannot differ.
void MeasurementBrowser::BuildColumnChoice() {
    const int shown = AfxHost().Profile().GetProfileInt(kBrowserSection, kColumnsEntry, 0);
    for (int column = 0; column < BrowserModel::ColumnCount; ++column) {
        if (!BrowserModel::IsOptional(column)) {
            continue;
        }
        QAction* choice = m_columns->addAction(
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        choice->setCheckable(true);
        choice->setChecked((shown & ColumnBit(column)) != 0);
        // ShowColumn finds the entry of a column by this number.
        choice->setData(column);
        m_table->setColumnHidden(column, !choice->isChecked());
        // Connected after setChecked, so that restoring the choice does not run ShowColumn and
        // write the profile again.
        connect(choice, &QAction::toggled, this,
                [this, column](bool checked) { ShowColumn(column, checked); });
    }
    // The same choice from the table's header.
    QHeaderView* header = m_table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& at) { m_columns->popup(header->mapToGlobal(at)); });
}

// Works from both sides. When the menu entry was toggled, it already agrees with shown and the
// loop finds nothing to do; when other code calls, the entry is switched first and its signal
// brings the call back here, so the column is changed and stored once.
void MeasurementBrowser::ShowColumn(int column, bool shown) {
    if (!BrowserModel::IsOptional(column)) {
        return;
    }
    for (QAction* choice : m_columns->actions()) {
        if (choice->data().toInt() == column && choice->isChecked() != shown) {
            choice->setChecked(shown);  // comes back here through its toggled
            return;
        }
    }
    m_table->setColumnHidden(column, !shown);
    if (shown) {
        // FitColumns passes over hidden columns, so this one gets its width when it appears.
        FitColumnToTexts(*m_table, column, kMaxColumnCharacters);
    }
    // Only this column's bit changes: from 5 (ActinicAmplitude and AveragesPlanned), showing
    // Samples gives 7, and hiding ActinicAmplitude after that gives 6.
    int kept = AfxHost().Profile().GetProfileInt(kBrowserSection, kColumnsEntry, 0);
    kept = shown ? kept | ColumnBit(column) : kept & ~ColumnBit(column);
    AfxHost().Profile().WriteProfileInt(kBrowserSection, kColumnsEntry, kept);
}

void MeasurementBrowser::FitColumns() {
    for (int column = 0; column < BrowserModel::ColumnCount; ++column) {
        if (!m_table->isColumnHidden(column)) {
            FitColumnToTexts(*m_table, column, kMaxColumnCharacters);
        }
    }
    if (m_bFittedWindow) {
        return;
    }
    // Once, for the first folder listed: the window grows, within the
    // screen, so that the table shows its columns beside the preview.
    m_bFittedWindow = true;
    const int needed = WidthOfColumns(*m_table);
    // With 900 pixels needed and a table 700 wide, the window is asked to grow by 200; a table
    // that is wide enough leaves it as it is.
    const int missing = needed - m_table->width();
    if (missing <= 0) {
        return;
    }
    ResizeWithinScreen(*this, size() + QSize(missing, 0));
    const int room = m_split->width() - m_split->handleWidth();
    // The screen may not allow all of that growth, and the preview keeps its minimum width: with
    // 1000 pixels of room, 900 needed and a minimum of 320, the table gets 680 and the preview
    // 320.
    const int table = std::min(needed, room - m_preview->minimumWidth());
    m_split->setSizes({table, room - table});
}

// Starts over with an empty list, also when only the subfolder choice changed. The old watches go
// at once; new ones are set when the look reports which folders it found.
void MeasurementBrowser::SetFolder(const std::string& folder, bool recursive) {
    m_folder = folder;
    m_bRecursive = recursive;
    setWindowTitle(QStringLiteral("Browse ") + Text(folder));
    m_folderLabel->setText(Text(folder));
    {
        // Without the blocker a changed check mark would emit toggled, whose handler calls
        // SetFolder again.
        const QSignalBlocker quiet(m_subfolders);
        m_subfolders->setChecked(recursive);
    }
    // removePaths complains about an empty list, so it is called only when something is watched.
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_model->Clear();
    m_preview->Show({});
    // A further look asked for while the former folder was being read no longer applies.
    m_bLookAgain = false;
    m_bFitColumns = true;
    m_scan->Start(m_folder, m_bRecursive, {});
}

// Looks at the same folder again. Unlike SetFolder it keeps the rows, and with them the selection
// and the column widths, and passes the stamps of the files listed.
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
    // Both counters start again with each look; otherwise the status line would add up the files
    // of several looks.
    m_nToRead = toRead;
    m_nRead = 0;
    UpdateStatus();
}

void MeasurementBrowser::OnLookFinished(FolderScan::Found found) {
    // Documents read have arrived in batches before this; what remains is to drop the rows of
    // files the look did not find.
    m_model->KeepOnly(found.files);
    QStringList folders;
    for (const std::string& folder : found.folders) {
        folders << Text(folder);
    }
    const QStringList watched = m_watcher->directories();
    for (const QString& folder : folders) {
        // Folders are only added here: the watcher itself lets go of one that is removed from the
        // disk.
        if (!watched.contains(folder)) {
            m_watcher->addPath(folder);
        }
    }
    UpdateStatus();
    if (m_bFitColumns) {
        // Once for a folder chosen: later the user's widths stay.
        FitColumns();
        m_bFitColumns = false;
    }
    // Comes after the folders are watched, so a wish noted during the look is met by one new look,
    // however many changes there were.
    if (m_bLookAgain) {
        Look();
    }
    // The preview follows a file that changed.
    OnSelectionChanged();
}

std::vector<std::string> MeasurementBrowser::SelectedFiles() const {
    std::vector<std::string> files;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        // The selected rows are numbered as sorted and filtered; used directly on the model, such
        // a number would name another document as soon as the two orders differ.
        files.push_back(m_model->Document(m_filter->mapToSource(index).row()).path);
    }
    return files;
}

std::vector<MeasurementBrowser::ListedFile> MeasurementBrowser::SelectedListedFiles() const {
    std::vector<ListedFile> files;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        const ScannedDocument& document = m_model->Document(m_filter->mapToSource(index).row());
        // The name is the one the table shows; it serves as the legend's text in the preview.
        files.push_back({document.path, document.row.file});
    }
    return files;
}

// Sets which buttons apply and reads the selected files afresh for the preview. It also runs at
// the end of each look, as a file may have changed, or become unreadable, while it stayed
// selected.
void MeasurementBrowser::OnSelectionChanged() {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const bool unreadable = std::any_of(rows.begin(), rows.end(), [this](const QModelIndex& index) {
        return !m_model->Document(m_filter->mapToSource(index).row()).row.error.empty();
    });
    // Export needs only a selection: an unreadable file among the others does not block it, and
    // ExportSelected lists what failed.
    for (QPushButton* button : {m_exportCsv, m_exportJson}) {
        button->setEnabled(!rows.empty());
    }
    m_open->setEnabled(!rows.empty() && !unreadable);
    m_compare->setEnabled(!rows.empty() && !unreadable);
    // Fitting together takes at least two documents, while opening and comparing start at one.
    m_fitTogether->setEnabled(rows.size() >= 2 && !unreadable);
    const QString why = unreadable
                            ? QStringLiteral("A file selected cannot be opened (its row says why)")
                            : QString();
    for (QPushButton* button : {m_open, m_compare, m_fitTogether}) {
        button->setToolTip(why);
    }
    std::vector<ChartPreview::File> previewed;
    for (const ListedFile& file : SelectedListedFiles()) {
        previewed.push_back({file.path, file.name});
    }
    m_preview->Show(previewed);
}

void MeasurementBrowser::OpenSelected() {
    if (!m_open->isEnabled()) {
        return;  // Enter or a double click on a row that cannot be opened
    }
    // Read again, as the file may have changed since it was listed: one that
    // cannot be opened now is named with why, not handed to File > Open.
    QStringList refused;
    for (const ListedFile& file : SelectedListedFiles()) {
        // The folder is passed so that the row names the file as the listing does.
        const ListingRow now = ListingRowOf(ReadDocumentSummary(file.path), m_folder);
        if (now.error.empty()) {
            m_actions.open(file.path);
        } else {
            refused << CannotOpenText(now);
        }
    }
    // The refusals are gathered into one message after the loop, so one bad file does not keep the
    // others from opening.
    if (!refused.isEmpty()) {
        AfxMessageBox(refused.join(QLatin1Char('\n')).toStdString());
    }
}

void MeasurementBrowser::CompareSelected() {
    const std::vector<ListedFile> files = SelectedListedFiles();
    // The button's state carries the check made for the selection: not empty and with no
    // unreadable file in it.
    if (!files.empty() && m_compare->isEnabled()) {
        m_actions.compare(files);
    }
}

void MeasurementBrowser::FitSelectedTogether() {
    FitFilesTogether(SelectedFiles(), this);
}

void MeasurementBrowser::ExportSelected(DataFormat format) {
    // Taken before the dialog opens, so the files exported are those selected when the button was
    // pressed, whatever happens to the table meanwhile.
    const std::vector<std::string> files = SelectedFiles();
    if (files.empty()) {
        return;
    }
    FileDialogRequest request;
    request.bFolder = true;
    const std::optional<std::string> folder = AfxHost().RunFileDialog(request);
    // No folder was chosen, so nothing is written and the status line stays.
    if (!folder) {
        return;
    }
    const std::vector<std::string> failures = ExportFilesToFolder(files, *folder, format);
    if (failures.empty()) {
        // Stays until the next UpdateStatus, for instance when a look begins or the filter text
        // changes.
        m_status->setText(
            QStringLiteral("Exported %1 to %2.").arg(Documents(files.size()), Text(*folder)));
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
        // The new folder is listed with the subfolder choice as it stands.
        SetFolder(*folder, m_bRecursive);
    }
}

// With 12 files listed and 3 passing the filter the text is "3 of 12 documents"; while a look has
// read 5 of 20 files, " (reading 5 of 20)" follows. A look with nothing to read adds no such note.
void MeasurementBrowser::UpdateStatus() {
    const int shown = m_filter->rowCount();
    const int listed = m_model->rowCount();
    QString text = shown == listed ? Documents(static_cast<std::size_t>(listed))
                                   : QStringLiteral("%1 of %2 documents").arg(shown).arg(listed);
    if (m_scan->IsRunning() && m_nToRead > 0) {
        text += QStringLiteral(" (reading %1 of %2)").arg(m_nRead).arg(m_nToRead);
    }
    m_status->setText(text);
}
