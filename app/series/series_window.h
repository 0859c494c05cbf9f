#pragma once
// Measurement › Series…: a window to plan a series of runs, measure it, stop
// it and resume it, and fit its measured steps together. The plan's steps are rows of a table (a
// run, a ladder of runs with one field stepped, a repeat at an interval) that Load plan… and Save
// plan… read and write as .wqdseries files; the fields are chosen by their labels and units, the
// settings of every step are rows of a field and a value, and the mode is the plan's or the
// active window's; the readout times, the fit and the output folder sit below. Beside the plan,
// the steps it resolves to, each with its estimated start and length (the dry run), and the line
// under them states the plan as it stands. The window opens as large as its contents ask for,
// within the screen. While a series runs, the step being measured shows in a measurement window
// of its own, its progress here
// ("Step 3 of 12 · average 2 of 10 · next in 4 s") and in the status bar,
// the summary's readouts (or τ) in a live chart and the measured steps in a
// table whose double-click opens a step's document. The chart shows instead,
// on request, any parameter of the steps' fits with its standard error, and
// is exported as a picture or as CSV. Stop (or Esc, or
// Measurement › Stop) ends it; Resume continues the series in the output
// folder with its first incomplete step, and is offered only for a folder
// that holds an incomplete series. Fit together fits the measured steps'
// documents at once (app/global_fit_dialog.h) while they are the output
// folder's. The outcome of a series goes to the status bar as a run's does,
// until the next run or series starts.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "series/interrupted_series.h"
#include "series/plan_rows.h"
#include "series/series_chart_data.h"
#include "series/series_preparation.h"
#include "series/series_run.h"

class CDocument;
class CWQDDoc;
class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class SeriesPreviewModel;
class SettingsEditor;

class SeriesWindow : public QWidget, private ISeriesSite {
public:
    // What the window needs of the program.
    struct Program {
        // The settings and options a series starts from: the form and the
        // choices of the active measurement window. With takeForm the form's
        // edits are read and checked first (its message shown, nothing
        // returned, when one fails); without, the values last taken serve.
        std::function<std::optional<std::pair<StepSettings, RunOptions>>(bool takeForm)>
            startingPoint;
        // A new document in a measurement window, filled before it shows.
        std::function<CWQDDoc*(const std::function<void(CDocument&)>& fill)> openNewDocument;
        // Opens a document file in a window (or shows the window that has it).
        std::function<void(const std::string& path)> openFile;
        // Closes the document's windows when it is open and unmodified.
        std::function<void(CDocument& doc)> closeIfUnmodified;
    };

    SeriesWindow(Program program, QWidget* parent);
    ~SeriesWindow() override;

    // The commands of the window's buttons.
    void StartSeries();
    void StopSeries();
    void ResumeSeries();
    void FitStepsTogether();
    void LoadPlan(const std::string& path);
    void SavePlan(const std::string& path);

    // The plan into the widgets.
    void ShowPlan(const SeriesPlan& plan);
    void SetOutputFolder(const std::string& folder);
    // Resumes the series that folder holds (the start-up offer's Yes).
    void ResumeFolder(const std::string& folder);

    bool IsActive() const { return m_run.IsActive(); }
    bool IsRunning() const { return m_run.IsRunning(); }
    // The document the series writes now; null between steps and after.
    const CWQDDoc* CurrentDocument() const { return m_run.CurrentDocument(); }
    const CSeriesRun& Run() const { return m_run; }
    // What the chart shows: the summary's readouts (or τ), or the fitted
    // parameter chosen.
    SeriesChartData ChartData() const;
    QString ProgressText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The plan the widgets describe, checked as a plan file is; or why not.
    struct WidgetPlan {
        SeriesPlan plan;
        std::string error;
    };
    WidgetPlan PlanOfWidgets() const;
    QWidget* BuildPlanEditor();
    QWidget* BuildResults();
    // The statement, and Start, Stop, Resume and Fit together with the progress.
    QVBoxLayout* BuildRunRows();
    void ConnectCommands();
    // The cells of a row of the steps' table, a ladder's field as a choice.
    void SetRow(int row, const PlanRow& cells);
    PlanRow RowAt(int row) const;
    // Resume and the outcome line as the output folder stands.
    void UpdateFolderState();
    void Begin(const PreparedSeries& prepared, const std::string& folder);
    void UpdateStatement();
    void UpdateButtons();
    void FillCompletedTable();
    // The chart's choices for the series: the summary, then each parameter
    // of its fit; the one chosen stays chosen.
    void UpdateChartChoices();
    // Draws the chart again, its export offered when it shows a point.
    void ShowChart();
    // The name of the chart's files: the series' and the parameter shown.
    std::string ChartFileName() const;
    void ExportChartCsv();
    void AddRow(PlanRowKind kind);
    void MoveRow(int by);
    // The document file of a measured step (a row of the summary).
    std::string StepFile(const SummaryRow& row) const;

    // ISeriesSite
    CWQDDoc* OpenStepDocument(const SeriesStep& step, const std::string& path) override;
    void StepDocumentChanged(CWQDDoc& doc) override;
    void StepDocumentDone(CWQDDoc& doc) override;
    void SeriesProgress(const std::string& text, int stepsDone, int steps) override;
    void SummaryChanged(const std::vector<SummaryRow>& rows) override;
    void SeriesEnded(const SeriesOutcome& outcome) override;

    Program m_program;
    PlanOptions m_options;     // the loaded plan's options, which the widgets do not show
    std::string m_planFolder;  // where a relative base file is looked for
    CSeriesMarkers m_markers;
    std::string m_marker;
    CDocument* m_finishedDoc = nullptr;  // the last step's document, still shown
    bool m_bCloseWhenEnded = false;      // the window was closed while the series ran

    QLineEdit* m_name = nullptr;
    QLineEdit* m_base = nullptr;
    QComboBox* m_mode = nullptr;
    SettingsEditor* m_settings = nullptr;
    QTableWidget* m_steps = nullptr;
    QLineEdit* m_readouts = nullptr;
    QComboBox* m_fitComponents = nullptr;
    QLineEdit* m_fitFrom = nullptr;
    QLineEdit* m_fitTo = nullptr;
    QCheckBox* m_fitShared = nullptr;
    QLineEdit* m_folder = nullptr;
    QLabel* m_statement = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_fitTogether = nullptr;
    QLabel* m_progress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QWidget* m_chart = nullptr;
    QComboBox* m_chartShows = nullptr;
    QPushButton* m_exportChart = nullptr;
    QPushButton* m_exportChartCsv = nullptr;
    QTableWidget* m_completed = nullptr;
    SeriesPreviewModel* m_preview = nullptr;
    QTableView* m_previewView = nullptr;
    QTabWidget* m_stepTabs = nullptr;
    QTimer* m_folderCheck = nullptr;  // a folder typed is looked at once the typing pauses
    bool m_resumable = false;         // the output folder holds an incomplete series
    bool m_bPlaced = false;           // held to its screen at its first show
    bool m_bShowsOutcome = false;     // the progress line holds the last series' outcome
    // What the last series found in its folder at its steps' names.
    std::vector<std::string> m_folderNotes;
    // Last, so that it is destroyed first: its worker reports to the members above.
    CSeriesRun m_run{*this};
};
