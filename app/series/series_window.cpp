/*
 * Lets the user edit a series plan, shows what it resolves to, runs it and shows what was
 * measured. The widgets hold the plan: ShowPlan writes them, PlanOfWidgets reads them back, and
 * edits lead to UpdateStatement, which resolves the plan again for the statement and the preview.
 * Start and Resume both prepare a series and pass it to Begin, which hands it to m_run. While it
 * runs, its steps, progress and end come in through the methods from OpenStepDocument to
 * SeriesEnded, and the chart, the table and the buttons are refreshed from m_run.
 */
#include "app/series/series_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <tuple>

#include "acquisition/run_panes.h"
#include "app/fit/global_fit_dialog.h"
#include "app/pictures/chart_canvas.h"
#include "app/pictures/chart_pictures.h"
#include "app/series/field_choice.h"
#include "app/series/series_preview.h"
#include "app/series/settings_editor.h"
#include "framework/atomic_file.h"
#include "framework/host.h"
#include "framework/qt/screen_fit.h"
#include "record/mode_names.h"
#include "record/number_text.h"
#include "record/wqddoc.h"
#include "series/plan_json.h"
#include "series/series_estimate.h"
#include "view/form_ids.h"
#include "view/series_chart.h"

namespace {

// Each filter is a row of pairs, a description and its pattern, divided by bars and closed by two
// bars.
constexpr const char* kPlanFilter = "Series plans (*.wqdseries)|*.wqdseries|All files (*.*)|*.*||";
constexpr const char* kBaseFilter =
    "Settings and documents (*.wqs;*.wqd)|*.wqs;*.wqd|All files (*.*)|*.*||";
constexpr const char* kMsgRunInProgress = "A measurement is in progress. Stop it and close?";
constexpr const char* kMsgChooseFolder = "Choose the output folder of the series.";
constexpr const char* kNoPoints = "The steps' readouts appear here as they are measured.";
constexpr const char* kCsvFilter = "CSV files (*.csv)|*.csv|All files (*.*)|*.*||";
// The mode choice's first entry: the plan leaves the mode to the active window.
constexpr int kModeOfTheWindow = -1;
// How long after the output folder's text last changed it is looked at.
constexpr int kFolderCheckMs = 300;
constexpr int kChartMinimumWidth = 440;
constexpr int kChartMinimumHeight = 220;
// Step, Label, Status and Averages. FillCompletedTable lists the same four titles and adds one
// column per curve after them.
constexpr int kCompletedFixedColumns = 4;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// The object name is not shown; it identifies the widget to code that looks it up. The parent owns
// the button.
QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

// A relative path is taken from the current working directory, so the result still names the same
// folder if that directory changes later.
std::string AbsolutePath(const std::string& path) {
    return S(QFileInfo(Q(path)).absoluteFilePath());
}

}  // namespace

// Until a plan is loaded or saved, the plan's folder is the working directory. The widgets are
// built first, then connected, then filled, because filling them calls UpdateStatement, which uses
// widgets of all three parts.
SeriesWindow::SeriesWindow(Program program, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_program(std::move(program)),
      m_planFolder(S(QFileInfo(QStringLiteral(".")).absoluteFilePath())),
      m_markers(DefaultSeriesMarkerFolder()) {
    setObjectName(QStringLiteral("seriesWindow"));
    setWindowTitle(QStringLiteral("Series"));

    // The plan on the left, what it resolves to and what it gave on the
    // right, running it along the bottom.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(BuildPlanEditor());
    split->addWidget(BuildResults());
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(BuildRunRows());
    ConnectCommands();

    // Restarted at each change of the folder's text, so the disk is looked at once, 300 ms after
    // the last key, and not for every letter.
    m_folderCheck = new QTimer(this);
    m_folderCheck->setSingleShot(true);
    m_folderCheck->setInterval(kFolderCheckMs);
    connect(m_folderCheck, &QTimer::timeout, this, [this] { UpdateFolderState(); });
    connect(m_folder, &QLineEdit::textChanged, this, [this] {
        // The outcome of the last series is of another folder now.
        m_bShowsOutcome = false;
        m_folderCheck->start();
    });

    // The window opens with a plan that has one default step and no fit. The timer must exist by
    // now, and so must the statement label and the preview model.
    ShowPlan(SeriesPlan{
        "series", "", nlohmann::ordered_json::object(), {}, {PlanStep{}}, {}, std::nullopt});
    UpdateChartChoices();
    UpdateButtons();
    // As large as its contents ask for; the first show holds it to the screen.
    resize(sizeHint());
}

// Creates the left half. The edits and choices are connected at the end, after the lists are
// filled, because a choice that gets its first entry changes its index and would call
// UpdateStatement before the statement label exists.
QWidget* SeriesWindow::BuildPlanEditor() {
    auto* editor = new QWidget(this);
    // The plan: its name, base, mode, the settings of all steps, and the steps.
    m_name = Edit("seriesName", editor);
    m_base = Edit("seriesBase", editor);
    m_base->setPlaceholderText(QStringLiteral("the active window's form"));
    // Fields and tables beside their labels rather than named by them get
    // their names for a screen reader here.
    m_base->setAccessibleName(QStringLiteral("Base settings file"));
    auto* chooseBase = Button("Choose...", "seriesChooseBase", editor);
    auto* baseRow = new QHBoxLayout;
    baseRow->addWidget(m_base, 1);
    baseRow->addWidget(chooseBase);
    m_mode = new QComboBox(editor);
    m_mode->setObjectName(QStringLiteral("seriesMode"));
    // Left without a text here; UpdateStatement writes the active window's mode into it. It has to
    // stay at index 0, where UpdateStatement looks for it.
    m_mode->addItem(QString(), kModeOfTheWindow);
    for (int mode : {ModeNormal, ModeBackground, ModeScopePreamp, ModeScopeIntegrator}) {
        m_mode->addItem(QString::fromUtf8(ModeTitle(mode)), mode);
    }
    // The editor gets a callback in place of a signal, and it leads to the same UpdateStatement as
    // the other fields.
    m_settings = new SettingsEditor([this] { UpdateStatement(); }, editor);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Base settings file:"), baseRow);
    form->addRow(QStringLiteral("Mode:"), m_mode);
    form->addRow(QStringLiteral("Settings of every step:"), m_settings);

    const std::vector<std::string> titles = PlanRowTitles();
    // The number of columns comes from the titles, so the table follows PlanRowTitles when a
    // column is added there.
    m_steps = new QTableWidget(0, static_cast<int>(titles.size()), editor);
    m_steps->setObjectName(QStringLiteral("seriesSteps"));
    m_steps->setAccessibleName(QStringLiteral("Steps of the plan"));
    QStringList headers;
    for (const std::string& title : titles) {
        headers << Q(title);
    }
    m_steps->setHorizontalHeaderLabels(headers);
    m_steps->horizontalHeaderItem(kSettingsColumn)
        ->setToolTip(QStringLiteral(
            "The step's own settings as field=value pairs: Averages=4, Period [s]=10"));
    m_steps->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_steps->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_steps->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* rowButtons = new QHBoxLayout;
    for (auto [text, name, kind] :
         {std::tuple{"Add run", "seriesAddRun", PlanRowKind::Run},
          std::tuple{"Add ladder", "seriesAddLadder", PlanRowKind::Ladder},
          std::tuple{"Add repeat", "seriesAddRepeat", PlanRowKind::Repeat}}) {
        QPushButton* add = Button(text, name, editor);
        rowButtons->addWidget(add);
        // The lambda gets its own copy of kind. A structured binding cannot be captured by its
        // plain name before C++20, and a reference would outlive the loop.
        connect(add, &QPushButton::clicked, this, [this, kind = kind] { AddRow(kind); });
    }
    auto* remove = Button("Remove", "seriesRemove", editor);
    auto* up = Button("Move up", "seriesUp", editor);
    auto* down = Button("Move down", "seriesDown", editor);
    for (QPushButton* button : {remove, up, down}) {
        rowButtons->addWidget(button);
    }
    rowButtons->addStretch(1);
    auto* load = Button("Load plan...", "seriesLoad", editor);
    auto* save = Button("Save plan...", "seriesSave", editor);
    rowButtons->addWidget(load);
    rowButtons->addWidget(save);

    // What the summary reads, and where the series goes.
    m_readouts = Edit("seriesReadouts", editor);
    m_readouts->setPlaceholderText(QStringLiteral("100, 1000"));
    m_fitComponents = new QComboBox(editor);
    m_fitComponents->setObjectName(QStringLiteral("seriesFitComponents"));
    // The index is the number of components, with 0 for no fit. ShowPlan and PlanOfWidgets rely on
    // this, so the order must not change.
    m_fitComponents->addItems({QStringLiteral("No fit"), QStringLiteral("1 component"),
                               QStringLiteral("2 components"), QStringLiteral("3 components")});
    m_fitFrom = Edit("seriesFitFrom", editor);
    m_fitTo = Edit("seriesFitTo", editor);
    m_fitFrom->setAccessibleName(QString::fromUtf8("Fit from [µs]"));
    m_fitTo->setAccessibleName(QString::fromUtf8("Fit to [µs]"));
    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(m_fitComponents);
    fitRow->addWidget(new QLabel(QString::fromUtf8("from [µs]:"), editor));
    fitRow->addWidget(m_fitFrom);
    fitRow->addWidget(new QLabel(QString::fromUtf8("to [µs]:"), editor));
    fitRow->addWidget(m_fitTo);
    m_fitShared = new QCheckBox(QString::fromUtf8("τ &shared by the steps"), editor);
    m_fitShared->setObjectName(QStringLiteral("seriesFitShared"));
    m_fitShared->setToolTip(
        QStringLiteral("Fits the steps together: their time constants shared, each step with its "
                       "own amplitudes and offset"));
    fitRow->addWidget(m_fitShared);
    m_folder = Edit("seriesFolder", editor);
    m_folder->setAccessibleName(QStringLiteral("Output folder"));
    auto* chooseFolder = Button("Choose...", "seriesChooseFolder", editor);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(chooseFolder);
    auto* summaryForm = new QFormLayout;
    summaryForm->addRow(QString::fromUtf8("Readout times [µs]:"), m_readouts);
    summaryForm->addRow(QStringLiteral("Fit:"), fitRow);
    summaryForm->addRow(QStringLiteral("Output folder:"), folderRow);

    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addWidget(m_steps, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(summaryForm);

    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 when there is none. Taking a row away does not emit itemChanged,
        // so the statement is updated by hand.
        if (m_steps->currentRow() >= 0) {
            m_steps->removeRow(m_steps->currentRow());
            UpdateStatement();
        }
    });
    connect(up, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(load, &QPushButton::clicked, this, [this] {
        FileDialogRequest request{true, "wqdseries", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                  kPlanFilter};
        if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
            LoadPlan(*path);
        }
    });
    connect(save, &QPushButton::clicked, this, [this] {
        FileDialogRequest request{false, "wqdseries", S(m_name->text()),
                                  OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kPlanFilter};
        if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
            SavePlan(*path);
        }
    });
    connect(chooseBase, &QPushButton::clicked, this, [this] {
        FileDialogRequest request{true, "wqs", "", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                  kBaseFilter};
        if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
            // Setting the text emits textChanged, which updates the statement just as typing the
            // path would.
            m_base->setText(Q(*path));
        }
    });
    connect(chooseFolder, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Output folder"), m_folder->text());
        // The folder comes back empty when the user cancels, and the old one then stays.
        if (!folder.isEmpty()) {
            m_folder->setText(folder);
        }
    });
    // The output folder is not in this list: the plan does not depend on it, and the constructor
    // connects it to the delayed folder check.
    for (QLineEdit* edit : {m_name, m_base, m_readouts, m_fitFrom, m_fitTo}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateStatement(); });
    }
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { UpdateStatement(); });
    connect(m_fitComponents, &QComboBox::currentIndexChanged, this, [this] { UpdateStatement(); });
    connect(m_steps, &QTableWidget::itemChanged, this, [this] { UpdateStatement(); });
    return editor;
}

QWidget* SeriesWindow::BuildResults() {
    auto* results = new QWidget(this);
    // The draw function asks ChartData again at each paint, so an update of the canvas is enough
    // to show new rows or another choice. It returns false when nothing could be drawn.
    m_chart = new ChartCanvas(
        [this](CDC* pDC, const CRect& rect) {
            return DrawSeriesChart(pDC, rect, ChartData()).has_value();
        },
        kNoPoints, results);
    m_chart->setObjectName(QStringLiteral("seriesChart"));
    m_chart->setMinimumSize(kChartMinimumWidth, kChartMinimumHeight);
    m_chartShows = new QComboBox(results);
    m_chartShows->setObjectName(QStringLiteral("seriesChartShows"));
    m_chartShows->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* chartShowsLabel = new QLabel(QStringLiteral("C&hart:"), results);
    // Ties the label's letter to the choice, so that Alt+H moves the focus there.
    chartShowsLabel->setBuddy(m_chartShows);
    m_exportChart = Button("Export p&icture...", "seriesExportChart", results);
    m_exportChartCsv = Button("Export &CSV...", "seriesExportChartCsv", results);
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(chartShowsLabel);
    chartRow->addWidget(m_chartShows);
    chartRow->addStretch(1);
    chartRow->addWidget(m_exportChart);
    chartRow->addWidget(m_exportChartCsv);

    // The steps the plan resolves to, and those measured.
    m_preview = new SeriesPreviewModel(this);
    m_previewView = new QTableView(results);
    m_previewView->setObjectName(QStringLiteral("seriesPreview"));
    m_previewView->setAccessibleName(QStringLiteral("Steps of the plan as they will run"));
    m_previewView->setModel(m_preview);
    m_previewView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_previewView->setWordWrap(false);
    m_previewView->verticalHeader()->hide();
    m_previewView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The columns of the curves are not known yet; FillCompletedTable sets the real number once
    // there is a series.
    m_completed = new QTableWidget(0, kCompletedFixedColumns, results);
    m_completed->setObjectName(QStringLiteral("seriesCompleted"));
    m_completed->setAccessibleName(QStringLiteral("Measured steps"));
    m_completed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_completed->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_completed->setWordWrap(false);
    m_completed->verticalHeader()->hide();
    m_completed->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // No column titles ("1 2 3 4") before a step is measured.
    m_completed->horizontalHeader()->hide();
    m_stepTabs = new QTabWidget(results);
    m_stepTabs->setObjectName(QStringLiteral("seriesStepTabs"));
    m_stepTabs->setAccessibleName(QStringLiteral("Steps planned and measured"));
    m_stepTabs->addTab(m_previewView, QStringLiteral("Steps &planned"));
    m_stepTabs->addTab(m_completed, QStringLiteral("Steps &measured"));

    auto* layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(chartRow);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_stepTabs, 1);
    return results;
}

// The layout is returned without a parent and belongs to the window's layout once the constructor
// adds it. The widgets in it are children of the window from the start.
QVBoxLayout* SeriesWindow::BuildRunRows() {
    m_statement = new QLabel(this);
    m_statement->setObjectName(QStringLiteral("seriesStatement"));
    m_statement->setWordWrap(true);
    m_start = Button("Start series", "seriesStart", this);
    m_stop = Button("Stop", "seriesStop", this);
    m_resume = Button("Resume", "seriesResume", this);
    m_fitTogether = Button("Fit together...", "seriesFitTogether", this);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("seriesProgress"));
    m_progress->setWordWrap(true);
    // UpdateButtons shows the bar only while a series is active, so the constructor's call of it
    // hides the bar at first.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("seriesProgressBar"));
    m_progressBar->setTextVisible(false);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_start);
    runRow->addWidget(m_stop);
    runRow->addWidget(m_resume);
    runRow->addWidget(m_fitTogether);
    runRow->addWidget(m_progress, 1);
    runRow->addWidget(m_progressBar);
    auto* rows = new QVBoxLayout;
    rows->addWidget(m_statement);
    rows->addLayout(runRow);
    return rows;
}

// Needs the widgets of all three build methods and therefore comes after them in the constructor.
void SeriesWindow::ConnectCommands() {
    connect(m_start, &QPushButton::clicked, this, [this] { StartSeries(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { StopSeries(); });
    connect(m_resume, &QPushButton::clicked, this, [this] { ResumeSeries(); });
    connect(m_fitTogether, &QPushButton::clicked, this, [this] { FitStepsTogether(); });
    connect(m_chartShows, &QComboBox::currentIndexChanged, this, [this] { ShowChart(); });
    connect(m_exportChart, &QPushButton::clicked, this, [this] {
        // The picture takes the canvas's present size and the same draw function as the screen, so
        // its proportions are those the user sees.
        ExportChartPicture(
            {{m_chart->width(), m_chart->height()},
             [this](CDC* pDC, const CRect& rect) { DrawSeriesChart(pDC, rect, ChartData()); }},
            ChartFileName(), this);
    });
    connect(m_exportChartCsv, &QPushButton::clicked, this, [this] { ExportChartCsv(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works wherever the focus is inside this window, but not in the program's other
    // windows.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { StopSeries(); });
    connect(m_completed, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const std::vector<SummaryRow>& rows = m_run.Rows();
        // FillCompletedTable puts summary row i into table row i, so the table's row number is an
        // index into Rows. The test covers a table that does not match the rows.
        if (row >= 0 && row < static_cast<int>(rows.size())) {
            m_program.openFile(StepFile(rows[static_cast<std::size_t>(row)]));
        }
    });
}

SeriesWindow::~SeriesWindow() = default;

// With no active series the window closes at once. Otherwise this close is refused, and
// SeriesEnded closes the window later; answering No leaves the series and the window as they are.
void SeriesWindow::closeEvent(QCloseEvent* event) {
    if (!m_run.IsActive()) {
        event->accept();
        return;
    }
    // The window closes once the series has ended: a stop brings that within
    // moments, and a series that no longer measures only finishes its files.
    event->ignore();
    // The question comes only while the series measures. When it is just finishing its files, the
    // first test is enough and the user is not asked.
    if (!m_run.IsMeasuring() ||
        AfxMessageBox(kMsgRunInProgress, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Set before the stop is requested, so that SeriesEnded finds it even if the series should
        // end within that call.
        m_bCloseWhenEnded = true;
        m_run.RequestStop();
    }
}

// Only the first show fits the window to the screen. Later ones keep the size the user gave it.
void SeriesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_bPlaced) {
        // Shown on its screen, its frame known: held to the screen's free area.
        m_bPlaced = true;
        ResizeWithinScreen(*this, size());
    }
}

void SeriesWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The active measurement window may have another mode now.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        UpdateStatement();
    }
}

// Writes a plan into the widgets. The mode and the table are blocked, but the text fields are not,
// so UpdateStatement can run in between on a plan that is half old and half new; the call at the
// end sets the statement that counts.
void SeriesWindow::ShowPlan(const SeriesPlan& plan) {
    // Apart from the mode, the widgets do not show the options. They are kept here so that
    // PlanOfWidgets can put them back into the plan that is saved or run.
    m_options = plan.options;
    {
        const QSignalBlocker quietMode(m_mode);
        // A plan without a mode looks for -1, the data of the first entry. A mode that is not in
        // the list gives findData's own -1, and max makes that the first entry too.
        m_mode->setCurrentIndex(
            std::max(0, m_mode->findData(plan.options.mode.value_or(kModeOfTheWindow))));
    }
    m_name->setText(Q(plan.name));
    m_base->setText(Q(plan.base));
    m_settings->Show(plan.settings);
    {
        // Without this each new cell would emit itemChanged and resolve the plan again. SetRow
        // blocks the table as well; a blocker restores the state it found, so the table stays
        // quiet until this one ends.
        const QSignalBlocker quiet(m_steps);
        m_steps->setRowCount(0);
        for (const PlanStep& step : plan.steps) {
            m_steps->insertRow(m_steps->rowCount());
            SetRow(m_steps->rowCount() - 1, PlanRowOfStep(step));
        }
    }
    m_readouts->setText(Q(TimesText(plan.readoutsUs)));
    // Without a fit the index is 0; otherwise it is the number of components.
    m_fitComponents->setCurrentIndex(plan.fit ? plan.fit->components : 0);
    // A limit the plan leaves open shows as an empty field, which PlanOfWidgets reads back as no
    // limit.
    m_fitFrom->setText(plan.fit && plan.fit->fromUs ? Q(TimesText({*plan.fit->fromUs}))
                                                    : QString());
    m_fitTo->setText(plan.fit && plan.fit->toUs ? Q(TimesText({*plan.fit->toUs})) : QString());
    m_fitShared->setChecked(plan.fit && plan.fit->together);
    UpdateStatement();
}

// Fills a row that must already exist. The table owns the items and deletes those they replace, so
// no pointer to an old item may be kept across this call.
void SeriesWindow::SetRow(int row, const PlanRow& cells) {
    const QSignalBlocker quiet(m_steps);
    const std::vector<std::string> texts = PlanRowCells(cells);
    for (std::size_t column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(Q(texts[column]));
        // The kind is the row's, and only a ladder has a field.
        if (column == kKindColumn || column == kFieldColumn) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
        m_steps->setItem(row, static_cast<int>(column), item);
    }
    // The row may have held a ladder before, for instance when MoveRow swaps it with a run. Its
    // combo box has to go, or RowAt would still read a field from it.
    m_steps->removeCellWidget(row, kFieldColumn);
    if (cells.kind == PlanRowKind::Ladder) {
        // The field by its label and unit; the plan keeps the record's name.
        m_steps->item(row, kFieldColumn)->setText(QString());
        QComboBox* field = MakeFieldChoice(FieldsOffered::Numbers, cells.field, m_steps);
        field->setAccessibleName(QStringLiteral("Field of the ladder"));
        m_steps->setCellWidget(row, kFieldColumn, field);
        connect(field, &QComboBox::currentIndexChanged, this, [this] { UpdateStatement(); });
    }
}

// The reverse of SetRow. A cell without an item counts as empty text.
PlanRow SeriesWindow::RowAt(int row) const {
    std::vector<std::string> cells;
    for (int column = 0; column < m_steps->columnCount(); ++column) {
        const QTableWidgetItem* item = m_steps->item(row, column);
        cells.push_back(item ? S(item->text()) : std::string());
    }
    PlanRow cellsRead = PlanRowOfCells(cells);
    // A ladder's field cell is empty, so the field comes from its combo box. The cast gives null
    // for other rows, which have no such widget, and they keep what PlanRowOfCells read.
    if (const auto* field =
            qobject_cast<const QComboBox*>(m_steps->cellWidget(row, kFieldColumn))) {
        cellsRead.field = ChosenField(*field);
    }
    return cellsRead;
}

// Sets the folder from code and looks at it at once. Changing the text also starts the delayed
// check, which UpdateFolderState stops again. The flag is cleared here too, because setting the
// same text again emits no signal.
void SeriesWindow::SetOutputFolder(const std::string& folder) {
    m_folder->setText(Q(folder));
    m_bShowsOutcome = false;
    UpdateFolderState();
}

// The new row goes below the current one, or to the end when no row is current: with row 2 current
// it becomes row 3.
void SeriesWindow::AddRow(PlanRowKind kind) {
    const int row = m_steps->currentRow() >= 0 ? m_steps->currentRow() + 1 : m_steps->rowCount();
    {
        // Holds back the signals while the row is incomplete; the plan is read once, at the end.
        const QSignalBlocker quiet(m_steps);
        m_steps->insertRow(row);
        SetRow(row, NewPlanRow(kind));
    }
    m_steps->setCurrentCell(row, kLabelColumn);
    UpdateStatement();
}

// Swaps the current row with its neighbour, by being -1 for up and 1 for down. A move past either
// end does nothing.
void SeriesWindow::MoveRow(int by) {
    const int row = m_steps->currentRow();
    const int target = row + by;
    // The test of row is needed as well as that of target: without a current row, -1 + 1 gives the
    // valid target 0.
    if (row < 0 || target < 0 || target >= m_steps->rowCount()) {
        return;
    }
    // Read before anything is written, since SetRow replaces the items and the combo box of the
    // row.
    const PlanRow moved = RowAt(row);
    SetRow(row, RowAt(target));
    SetRow(target, moved);
    m_steps->setCurrentCell(target, m_steps->currentColumn());
    UpdateStatement();
}

// Reads the widgets in the order settings, steps, readout times, fit, and stops at the first
// error. An empty error means that the plan can be used; otherwise only the error counts.
SeriesWindow::WidgetPlan SeriesWindow::PlanOfWidgets() const {
    WidgetPlan result;
    SeriesPlan plan;
    plan.name = S(m_name->text().trimmed());
    plan.base = S(m_base->text().trimmed());
    plan.options = m_options;
    const int mode = m_mode->currentData().toInt();
    // The value -1 stands for the active window's mode and must not get into the plan; it becomes
    // an absent mode.
    plan.options.mode = mode == kModeOfTheWindow ? std::nullopt : std::optional<int>(mode);
    const SettingsReading settings = m_settings->Read();
    if (!settings.error.empty()) {
        result.error = "Settings of every step: " + settings.error;
        return result;
    }
    plan.settings = settings.settings;
    for (int row = 0; row < m_steps->rowCount(); ++row) {
        // Rows count from 0, and the number handed over counts from 1: the first row is 1.
        StepOfRow step = PlanStepOfRow(RowAt(row), row + 1);
        if (!step.error.empty()) {
            result.error = step.error;
            return result;
        }
        plan.steps.push_back(std::move(step.step));
    }
    const std::optional<std::vector<double>> readouts = ReadTimesText(S(m_readouts->text()));
    if (!readouts) {
        result.error = "Readout times: Please enter a number.";
        return result;
    }
    plan.readoutsUs = *readouts;
    // For index 0 plan.fit stays empty, and the limits are not even read, so a wrong number there
    // does no harm while no fit is chosen.
    if (m_fitComponents->currentIndex() > 0) {
        FitPlan& fit = plan.fit.emplace();
        fit.components = m_fitComponents->currentIndex();
        fit.together = m_fitShared->isChecked();
        // Each pair joins a field with the place in the plan its number goes to, so both limits
        // share one reading. An empty field leaves its limit unset.
        for (const auto& [edit, end] :
             {std::pair{m_fitFrom, &fit.fromUs}, std::pair{m_fitTo, &fit.toUs}}) {
            if (edit->text().trimmed().isEmpty()) {
                continue;
            }
            *end = ReadNumberText(S(edit->text()));
            if (!*end) {
                result.error = "Fit: Please enter a number.";
                return result;
            }
        }
    }
    // The same checks as a plan file gets.
    PlanReading reading = ReadSeriesPlan(SeriesPlanText(plan));
    // The plan has gone to its file text and back, so a plan from the widgets is the one that a
    // saved file would give.
    result.plan = std::move(reading.plan);
    result.error = std::move(reading.error);
    return result;
}

// Called after edits, when the window becomes active and when a series ends. Errors go into the
// label and not into a message box, which would interrupt the typing.
void SeriesWindow::UpdateStatement() {
    // Without reading a base file, which Start reads: an estimate while editing.
    const auto start = m_program.startingPoint(false);
    if (start) {
        // The entry's text is brought up to date even while a series runs. Changing the text does
        // not change the index, so this does not call UpdateStatement again.
        m_mode->setItemText(0, QStringLiteral("The active window's: ") +
                                   QString::fromUtf8(ModeTitle(start->second.mode)));
    }
    // During a series the label holds the statement that Begin wrote, and the preview stays as it
    // was.
    if (m_run.IsActive()) {
        return;
    }
    const WidgetPlan widgets = PlanOfWidgets();
    if (!widgets.error.empty()) {
        m_statement->setText(Q(widgets.error));
        // Steps of an earlier, valid plan would contradict the error, so the preview is emptied.
        m_preview->Clear();
        return;
    }
    // Without a starting point the plan cannot be resolved; the last statement and preview stay.
    if (!start) {
        return;
    }
    const Resolution resolution = ResolvePlan(widgets.plan, start->first, start->second);
    if (!resolution.error.empty()) {
        m_statement->setText(Q(resolution.error));
        m_preview->Clear();
        return;
    }
    const LinkTimes link = LinkTimesOf(SelectedDevice());
    // Counts from step 0, the whole plan. Begin passes the first incomplete step when it resumes.
    std::string statement = PlanStatement(resolution.series, 0, link);
    // What the last series found in the folder stays said while it is the folder.
    if (S(m_folder->text().trimmed()) == m_run.Folder()) {
        for (const std::string& note : m_folderNotes) {
            statement += "\n" + note;
        }
    }
    m_statement->setText(Q(statement));
    m_preview->Show(resolution.series, link);
}

// Finds out whether the folder holds a series that can be resumed, and sets Resume, its tooltip
// and the progress text to match. It does nothing while a series is active, when the progress
// label belongs to that series.
void SeriesWindow::UpdateFolderState() {
    // A check that is still waiting would only repeat this one.
    m_folderCheck->stop();
    if (m_run.IsActive()) {
        return;
    }
    const std::string folder = S(m_folder->text().trimmed());
    m_resumable = false;
    QString state;
    QString why = QStringLiteral("The output folder holds no series.");
    if (!folder.empty()) {
        // ResumeFolder prepares the series with the same call, so the button is offered on the
        // same grounds on which a resume succeeds.
        const PreparedSeries held = PrepareRecordedSeries(folder);
        if (held.Ok()) {
            const std::size_t steps = held.series.steps.size();
            // The index of the first incomplete step is also the number of steps before it. With 5
            // steps and index 3, steps 1 to 3 are done and the text says 3 of 5; index 5 means
            // that nothing is left.
            const std::size_t done = held.survey.firstIncomplete;
            m_resumable = done < steps;
            why = m_resumable ? QString() : Q(AllStepsCompleteText(held.series));
            state = m_resumable ? QStringLiteral(
                                      "The folder holds the series %1: %2 of %3 "
                                      "steps measured.")
                                      .arg(Q(held.series.name))
                                      .arg(done)
                                      .arg(steps)
                                : why;
        }
    }
    // Empty when the series can be resumed; otherwise it says why the button is disabled.
    m_resume->setToolTip(why);
    // The outcome of the series that just ended stands; else what the folder holds.
    if (!m_bShowsOutcome) {
        m_progress->setText(state);
    }
    UpdateButtons();
}

// Sets the buttons from the state of m_run, m_resumable and the folder's text. It has to be called
// after each change of one of these.
void SeriesWindow::UpdateButtons() {
    const bool active = m_run.IsActive();
    // The measured steps are the current folder's.
    const bool rowsOfTheFolder = S(m_folder->text().trimmed()) == m_run.Folder();
    m_start->setEnabled(!active);
    m_resume->setEnabled(!active && m_resumable);
    m_stop->setEnabled(m_run.IsRunning());
    // A common fit needs two measured steps at least. The rows belong to the folder of the last
    // series, so the button is off while the field names another one.
    m_fitTogether->setEnabled(!active && rowsOfTheFolder && m_run.Rows().size() >= 2);
    m_progressBar->setVisible(active);
}

// The row's index counts from 0 in the steps of m_run's series, so only rows of that same series
// may be passed.
std::string SeriesWindow::StepFile(const SummaryRow& row) const {
    const SeriesStep& step = m_run.Series().steps[row.index];
    return PathInFolder(m_run.Folder(), step.FileName(m_run.Series().name));
}

// Works on the files of the steps and not on open documents. UpdateButtons enables its button only
// with two rows or more.
void SeriesWindow::FitStepsTogether() {
    std::vector<std::string> files;
    for (const SummaryRow& row : m_run.Rows()) {
        files.push_back(StepFile(row));
    }
    FitFilesTogether(files, this);
}

// A file that cannot be read leaves the widgets and the plan's folder as they were.
void SeriesWindow::LoadPlan(const std::string& path) {
    const PlanFileReading reading = ReadSeriesPlanFile(path);
    if (!reading.error.empty()) {
        AfxMessageBox(reading.error);
        return;
    }
    // StartSeries passes this folder on together with the plan, so it has to change whenever
    // another plan file is loaded.
    m_planFolder = S(QFileInfo(Q(path)).absolutePath());
    ShowPlan(reading.plan);
}

// The plan is checked first, so one with an error is not written and the file keeps its contents.
void SeriesWindow::SavePlan(const std::string& path) {
    const WidgetPlan widgets = PlanOfWidgets();
    if (!widgets.error.empty()) {
        AfxMessageBox(widgets.error);
        return;
    }
    if (const std::string error = ReplaceFileAtomically(path, SeriesPlanText(widgets.plan));
        !error.empty()) {
        AfxMessageBox(error);
        return;
    }
    // Changed only after the file was written; after a failure the plan still belongs to its
    // former folder.
    m_planFolder = S(QFileInfo(Q(path)).absolutePath());
}

// Checks in turn that no series is active, that the plan is valid, that a folder is named and that
// there is a starting point. Nothing is begun before all of them hold and the series is prepared.
void SeriesWindow::StartSeries() {
    if (m_run.IsActive()) {
        return;
    }
    const WidgetPlan widgets = PlanOfWidgets();
    if (!widgets.error.empty()) {
        AfxMessageBox(widgets.error);
        return;
    }
    const std::string folder = S(m_folder->text().trimmed());
    if (folder.empty()) {
        AfxMessageBox(kMsgChooseFolder);
        return;
    }
    const auto start = m_program.startingPoint(true);
    // Ends without a message of its own.
    if (!start) {
        return;
    }
    const PreparedSeries prepared =
        PrepareSeries(widgets.plan, m_planFolder, start->first, start->second, folder, false);
    if (!prepared.Ok()) {
        AfxMessageBox(prepared.error);
        return;
    }
    Begin(prepared, folder);
}

void SeriesWindow::ResumeSeries() {
    const std::string folder = S(m_folder->text().trimmed());
    if (folder.empty()) {
        AfxMessageBox(kMsgChooseFolder);
        return;
    }
    ResumeFolder(folder);
}

// Takes the series from the record in the folder and not from the widgets, whose plan is replaced
// by the one that was run.
void SeriesWindow::ResumeFolder(const std::string& folder) {
    if (m_run.IsActive()) {
        return;
    }
    // The field has to name the folder that is resumed, since UpdateButtons and UpdateStatement
    // compare it with m_run's folder.
    SetOutputFolder(folder);
    const PreparedSeries prepared = PrepareRecordedSeries(folder);
    if (!prepared.Ok()) {
        AfxMessageBox(prepared.error);
        return;
    }
    // Shown before Begin, which then writes its own statement over the one that ShowPlan works
    // out.
    ShowPlan(prepared.planAsRun);
    Begin(prepared, folder);
}

// The common end of Start and Resume. Both pass a prepared series that is Ok; they differ in the
// survey, whose first incomplete step tells where to go on.
void SeriesWindow::Begin(const PreparedSeries& prepared, const std::string& folder) {
    // Forgets the last document of an earlier series, so that the first step of this one does not
    // close it.
    m_finishedDoc = nullptr;
    // Noted before the start and removed when the start fails or the series ends, so a marker
    // stands for a series that has not ended.
    m_marker = m_markers.Note(AbsolutePath(folder));
    if (const std::string error =
            m_run.Start(prepared.planAsRun, prepared.series, folder, prepared.survey);
        !error.empty()) {
        CSeriesMarkers::Remove(m_marker);
        m_marker.clear();
        AfxMessageBox(error);
        return;
    }
    // A run's outcome in the status bar is of no run now.
    AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, "");
    m_stepTabs->setCurrentWidget(m_completed);
    // What the survey found at the series' names that the series did not
    // write there goes under the statement.
    const std::size_t first = prepared.survey.firstIncomplete;
    // Counts only the steps still to be measured. With first 3 in a series of 10 the text begins
    // "Resuming at step 4 of 10".
    std::string statement = PlanStatement(prepared.series, first, LinkTimesOf(SelectedDevice()));
    if (first > 0) {
        statement = "Resuming at step " + std::to_string(first + 1) + " of " +
                    std::to_string(prepared.series.steps.size()) + ": " + statement;
    }
    // Kept as a member because UpdateStatement writes the label anew after the series and adds the
    // notes again.
    m_folderNotes = prepared.survey.notes;
    for (const std::string& note : m_folderNotes) {
        statement += "\n" + note;
    }
    m_statement->setText(Q(statement));
    // From here m_run has the new series, so the choices, the table and the buttons no longer show
    // the one before.
    UpdateChartChoices();
    FillCompletedTable();
    UpdateButtons();
}

// Opens the document for the next step and returns what openNewDocument gives. At most one
// finished step is kept open this way, apart from those the user changed.
CWQDDoc* SeriesWindow::OpenStepDocument(const SeriesStep& step, const std::string& path) {
    // The step before stays on disk; its window goes unless the user changed it.
    if (m_finishedDoc) {
        m_program.closeIfUnmodified(*m_finishedDoc);
        m_finishedDoc = nullptr;
    }
    // The function holds step and path by reference, so it may only be called before
    // openNewDocument returns. The cast relies on the new document being a CWQDDoc.
    return m_program.openNewDocument([&step, &path](CDocument& doc) {
        auto& record = static_cast<CWQDDoc&>(doc);
        step.settings.ApplyTo(record);
        record.SetPathName(path);
        record.KeepSettingsOutOfProfile();
    });
}

void SeriesWindow::StepDocumentChanged(CWQDDoc& doc) {
    // Null names no sending view, so no view is left out of the update.
    doc.UpdateAllViews(nullptr);
}

// Only remembers the document. Its window stays open until the next step needs one, so the last
// step of a series remains on screen.
void SeriesWindow::StepDocumentDone(CWQDDoc& doc) {
    m_finishedDoc = &doc;
}

void SeriesWindow::SeriesProgress(const std::string& text, int stepsDone, int steps) {
    m_progress->setText(Q(text));
    // The bar counts whole steps: with 3 of 12 done it stands at a quarter.
    m_progressBar->setRange(0, steps);
    m_progressBar->setValue(stepsDone);
    AfxHost().SetStatusPaneProgress(ID_INDICATOR_PROGRESS, text, stepsDone, steps);
    // What can be stopped may have changed with the progress, so the buttons follow it.
    UpdateButtons();
}

// The rows passed in are not used; both calls read them from m_run.
void SeriesWindow::SummaryChanged(const std::vector<SummaryRow>&) {
    UpdateChartChoices();
    FillCompletedTable();
}

// Puts the window back into its resting state, however the series ended, and carries out a close
// that had to wait.
void SeriesWindow::SeriesEnded(const SeriesOutcome& outcome) {
    CSeriesMarkers::Remove(m_marker);
    m_marker.clear();
    m_progress->setText(Q(outcome.text));
    // Set before UpdateFolderState runs below, which would otherwise replace the outcome with what
    // the folder holds.
    m_bShowsOutcome = true;
    // A failure asks for the user's attention in a message box; other ends are only named in the
    // status bar.
    if (outcome.end == SeriesEnd::Failed && !outcome.text.empty()) {
        AfxMessageBox(outcome.text);
    } else {
        // As a run's outcome, until the next run starts.
        AfxHost().SetStatusPaneText(ID_INDICATOR_OUTCOME, outcome.text);
    }
    UpdateChartChoices();
    FillCompletedTable();
    // The plan line and Resume describe the plan and the folder as they are now.
    UpdateStatement();
    UpdateFolderState();
    // Reads the flag and clears it in one step. The close is queued, so it happens after this call
    // has returned and not while the series is still in the middle of reporting its end.
    if (std::exchange(m_bCloseWhenEnded, false)) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// Builds the whole table again from m_run's rows. The number of columns depends on the series,
// since each curve of the summary has one.
void SeriesWindow::FillCompletedTable() {
    const ResolvedSeries& series = m_run.Series();
    const SeriesChartData chart = SummaryChartData(series, m_run.Rows());
    QStringList headers{QStringLiteral("Step"), QStringLiteral("Label"), QStringLiteral("Status"),
                        QStringLiteral("Averages")};
    for (const SeriesChartCurve& curve : chart.curves) {
        headers << Q(curve.name);
    }
    m_completed->setColumnCount(static_cast<int>(headers.size()));
    m_completed->setHorizontalHeaderLabels(headers);
    const std::vector<SummaryRow>& rows = m_run.Rows();
    m_completed->horizontalHeader()->setVisible(!rows.empty());
    m_completed->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SummaryRow& row = rows[i];
        const SeriesStep& step = series.steps[row.index];
        const int planned = step.settings.m_nAverages;
        // The order must match the headers above. With 3 of 4 planned averages the row reads
        // "partial" and "3 of 4".
        std::vector<std::string> cells{
            std::to_string(step.number), step.label,
            row.readings.averagesDone >= planned ? "complete" : "partial",
            std::to_string(row.readings.averagesDone) + " of " + std::to_string(planned)};
        // Curve k is readout k when the series has readout times, and otherwise the time constant
        // of component k. This holds only while SummaryChartData puts its curves in that order.
        for (std::size_t k = 0; k < chart.curves.size(); ++k) {
            std::optional<double> value;
            if (!series.readoutsUs.empty()) {
                value = row.readings.readouts[k];
            } else if (row.readings.fit && row.readings.fit->Ok()) {
                value = row.readings.fit->fit.components[k].tau.value;
            }
            // A step whose fit is absent or failed gets an empty cell, so the columns after it
            // stay in place.
            cells.push_back(value ? FormatSignificant(*value, 6) : std::string());
        }
        for (std::size_t column = 0; column < cells.size(); ++column) {
            m_completed->setItem(static_cast<int>(i), static_cast<int>(column),
                                 new QTableWidgetItem(Q(cells[column])));
        }
    }
}

// The one source for the screen, the picture and the CSV file, so all three show the same choice.
// The first entry's empty data stands for the summary.
SeriesChartData SeriesWindow::ChartData() const {
    const QString parameter = m_chartShows->currentData().toString();
    return parameter.isEmpty() ? SummaryChartData(m_run.Series(), m_run.Rows())
                               : FitParameterChartData(m_run.Series(), m_run.Rows(), S(parameter));
}

// Fit parameters can appear as steps are measured, so the list is worked out after each change of
// the rows. The chart is refreshed on both ways out.
void SeriesWindow::UpdateChartChoices() {
    const ResolvedSeries& series = m_run.Series();
    QStringList choices{QString()};
    QStringList texts{series.readoutsUs.empty() && series.fit ? QStringLiteral("Time constants")
                                                              : QStringLiteral("Readouts")};
    for (const std::string& parameter : ChartedFitParameters(series, m_run.Rows())) {
        choices << Q(parameter);
        texts << Q(FitParameterLabel(parameter));
    }
    QStringList shown;
    for (int i = 0; i < m_chartShows->count(); ++i) {
        shown << m_chartShows->itemData(i).toString();
    }
    // An unchanged list is left alone, so the box is not rebuilt under the user's hand after every
    // step. The first text is compared too, because its data is empty for both titles.
    if (shown == choices && m_chartShows->itemText(0) == texts.front()) {
        ShowChart();
        return;
    }
    const QString chosen = m_chartShows->currentData().toString();
    {
        // Clearing and filling change the index several times, and each change would call
        // ShowChart on an unfinished list.
        const QSignalBlocker quiet(m_chartShows);
        m_chartShows->clear();
        for (int i = 0; i < choices.size(); ++i) {
            m_chartShows->addItem(texts[i], choices[i]);
        }
        // The former choice is found again by its data, since its position may have moved. If it
        // is gone, indexOf gives -1 and the first entry is chosen.
        m_chartShows->setCurrentIndex(std::max(0, static_cast<int>(choices.indexOf(chosen))));
    }
    ShowChart();
}

// Exports are enabled only when there is a point to write. The canvas is told to repaint in either
// case, so that an old chart disappears.
void SeriesWindow::ShowChart() {
    const bool any = ChartData().PointCount() > 0;
    m_exportChart->setEnabled(any);
    m_exportChartCsv->setEnabled(any);
    m_chart->update();
}

// The summary takes the name of the series alone; a fit parameter is added after a hyphen, so
// files of different choices do not share a name.
std::string SeriesWindow::ChartFileName() const {
    const std::string parameter = S(m_chartShows->currentData().toString());
    return m_run.Series().name + (parameter.empty() ? "" : "-" + parameter);
}

void SeriesWindow::ExportChartCsv() {
    const FileDialogRequest request{false, "csv", ChartFileName() + ".csv",
                                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kCsvFilter};
    if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
        // Writes the data of the chart as it is chosen now. A cancelled dialog writes nothing, and
        // an error is shown to the user.
        if (const std::string error = ReplaceFileAtomically(*path, SeriesChartCsv(ChartData()));
            !error.empty()) {
            AfxMessageBox(error);
        }
    }
}

QString SeriesWindow::ProgressText() const {
    return m_progress->text();
}

// Only asks for the stop. The window changes when the series reports back, in the end through
// SeriesEnded.
void SeriesWindow::StopSeries() {
    m_run.RequestStop();
}
