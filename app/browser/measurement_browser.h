#pragma once
// File > Browse folder...: a window listing the documents of a folder (and of
// its subfolders, on request) as a table: file, when measured, sample,
// mode, averages done/planned, points, notes, and on request (Columns, or
// the table's header) the actinic amplitude, samples, averages planned and
// period. The table sorts by any column in natural order and a filter keeps
// the rows whose file name, sample or notes contain its text; the columns
// take their texts' widths, up to a limit beyond which a cell's tool tip
// shows its text. The selected document is previewed with the program's
// chart, several selected overlaid; Enter, a double click or Open opens the
// selected ones; Compare overlays them, and them alone, in a compare window
// of their own; Export writes their data as CSV or JSON into a folder; Fit
// together fits two or more of them at once (app/global_fit_dialog.h).
// Open, Compare and Fit together are greyed while a file that cannot be
// opened is selected, and a file that cannot be opened when asked to is
// named in a message with why. Esc closes the window, unless it is to stop
// a measurement.
//
// The listing reads only the settings block and the measurement details of
// each file, off the user-interface thread (FolderScan), and the table fills
// as it goes. The window follows the folder: files that appear or change
// are read, files that go leave the table.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "record/export_formats.h"
#include "record/folder_scan.h"

class BrowserFilter;
class BrowserModel;
class ChartPreview;
class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;

class MeasurementBrowser : public QWidget {
public:
    // A document file of the table: its path and its name within the folder.
    struct ListedFile {
        std::string path;
        std::string name;
    };
    struct Actions {
        // Opens a document file as File > Open does.
        std::function<void(const std::string& path)> open;
        // Compares the document files, and those alone, in a window of their own.
        std::function<void(const std::vector<ListedFile>& files)> compare;
        // Whether a run or a series measures now: Esc then stops it, as it
        // does from any window, instead of closing this one.
        std::function<bool()> measuring;
    };
    // How long after a change in the folder it is looked at again.
    static constexpr int kSettleMs = 150;

    MeasurementBrowser(const std::string& folder, Actions actions, QWidget* parent);
    ~MeasurementBrowser() override;

    // Lists folder (and its subfolders when recursive) from the start.
    void SetFolder(const std::string& folder, bool recursive);
    const std::string& Folder() const { return m_folder; }
    // Whether a look at the folder is going on.
    bool IsListing() const { return m_scan->IsRunning(); }
    // The files of the selected rows, in the table's order.
    std::vector<std::string> SelectedFiles() const;
    // Shows or hides an optional column (BrowserModel::IsOptional); the
    // choice is kept for the next browser.
    void ShowColumn(int column, bool shown);

    void OpenSelected();
    void CompareSelected();
    void ExportSelected(DataFormat format);
    void FitSelectedTogether();

protected:
    bool event(QEvent* event) override;

private:
    void BuildWidgets();
    void BuildColumnChoice();
    std::vector<ListedFile> SelectedListedFiles() const;
    // Fits the columns to their texts and, the first time, the window to them.
    void FitColumns();
    void Look();
    void OnLookStarted(std::size_t toRead);
    void OnLookFinished(FolderScan::Found found);
    void OnSelectionChanged();
    void OnChooseFolder();
    void UpdateStatus();

    std::string m_folder;
    bool m_bRecursive = false;
    Actions m_actions;
    BrowserModel* m_model = nullptr;
    BrowserFilter* m_filter = nullptr;
    QTableView* m_table = nullptr;
    ChartPreview* m_preview = nullptr;
    QLabel* m_folderLabel = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QLineEdit* m_filterText = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QPushButton* m_exportJson = nullptr;
    QPushButton* m_fitTogether = nullptr;
    QMenu* m_columns = nullptr;
    class QSplitter* m_split = nullptr;
    QLabel* m_status = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    bool m_bLookAgain = false;     // the folder changed during a look
    bool m_bFitColumns = false;    // the columns take their texts' widths after the next look
    bool m_bFittedWindow = false;  // the window has grown for its columns once
    std::size_t m_nToRead = 0;
    std::size_t m_nRead = 0;
    std::unique_ptr<FolderScan> m_scan;
};
