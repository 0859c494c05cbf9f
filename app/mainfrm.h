#pragma once
// The main window: the MDI area with the measurement windows, the menus (128
// while no measurement window is open, 129 while one is active), the
// toolbar, the status bar and the accelerators. It routes every command to
// the active window's view and document, then to itself and the
// application, and runs the update handlers before a menu opens and while
// the program is idle.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/shell.h"
#include "framework/cmdtarget.h"

class CChildFrame;
class CDocument;
class CView;
class CommandActions;
class CompareWindow;
class LockIndicators;
class SeriesWindow;
class WindowListMenu;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

class CMainFrame : public QMainWindow, public CCmdTarget, public IFrameHost {
public:
    // How often the idle update runs.
    static constexpr int kIdleUpdateMs = 100;
    // How far each new or cascaded window sits down and to the right of the one before.
    static constexpr int kCascadeStep = 24;
    // The width of the progress bar of a run in the status bar.
    static constexpr int kProgressBarWidth = 120;

    explicit CMainFrame(IApplicationShell& app);
    ~CMainFrame() override;

    // Creates the menus, the toolbar, the status bar and the accelerators
    // (none of which can fail to be created here).
    void LoadFrame();
    // Shows the window where the profile says the user left it, held to the
    // screens present; at the first start maximised, over a normal size that
    // holds the first measurement window whole.
    void ShowAtStart();

    // A hidden measurement window for doc with view; CChildFrame::InitialUpdate shows it.
    CChildFrame* CreateChildFrame(CDocument& doc, std::unique_ptr<CView> view);
    // The active measurement window (the last active one while a dialog has the focus).
    CChildFrame* ActiveChild() const;
    // The window whose document a run measures into, whatever started it,
    // or null.
    CChildFrame* RunningChild() const;
    // The open measurement windows, oldest first.
    std::vector<CChildFrame*> ChildFrames() const;
    std::vector<CChildFrame*> FramesOf(const CDocument& doc) const;
    void ActivateFrame(CChildFrame& frame) override;
    void ActivateNextFrame() override;
    QMdiArea* MdiArea() const { return m_mdiArea; }

    // Active view and its document, this frame, the application. Stop goes
    // to the window whose document a run measures into, whichever is active,
    // and with none to the run in progress (a series between its steps).
    bool RouteCommand(UINT id, CCmdUI* pCmdUI);
    // Runs a command chosen from a menu, the toolbar or an accelerator if it
    // is enabled; ignored while another command runs.
    void Dispatch(UINT id);
    // Runs the command of a view's control (the Start button); ignored while
    // another command runs.
    void DispatchControl(CView& view, int id) override;
    void RunCommand(const std::function<void()>& command) override;
    void CloseDocument(CDocument& doc) override;
    void CloseFrame(CChildFrame& frame) override;
    bool IsCommandRunning() const { return m_bCommandRunning; }

    // Menus for the current state, enable and check state of every command,
    // recent files, window titles, the status bar's indicators and the
    // comparison's time labels.
    void UpdateCommandUI();
    // A document opened or closed: the comparison follows.
    void DocumentsChanged();

    // For tests and the shell: what the user sees.
    int CurrentMenuId() const { return m_nCurrentMenu; }
    std::vector<QMenu*> CurrentMenus() const;
    QAction* Action(UINT id) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    const WindowListMenu& WindowList() const { return *m_windowList; }
    // The feature windows' list, after the measurement windows'.
    const WindowListMenu& FeatureWindowList() const { return *m_featureList; }
    // The series, browser and compare windows open now, as they were opened.
    std::vector<QWidget*> FeatureWindows() const;

    // Measurement › Series…: the series window, made on first use and shown.
    SeriesWindow& ShowSeriesWindow();
    // The series window; null before it was opened and after it closed.
    SeriesWindow* Series() const;

protected:
    // Closing the main window is Exit: asks to save modified documents.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();
    void CreateStatusBar();
    QWidget* CreateProgressPane(QStatusBar& bar);
    void CreateAccelerators();
    void ShowMenu(int menuId);
    void UpdateRecentFileItems();
    void UpdateTitles();
    // The Window menu's lists: the measurement windows, the running one
    // first and then the others as they were opened; then the feature windows.
    void UpdateWindowList();
    // A series, browser or compare window: a tool window of this one, which
    // the window system keeps in front of it, listed in the Window menu.
    void KeepInFront(QWidget& window);
    // The size of this window that shows its first measurement window whole.
    QSize SizeForFirstFrame();

    void OnViewToolbar();
    void OnViewStatusBar();
    void OnWindowNew();
    void OnWindowArrange();
    void OnWindowCascade();
    void OnWindowCompare();
    // The compare window, made when first asked for, shown and raised.
    CompareWindow& ShowCompareWindow();
    void OnFileProperties();
    void OnFileBrowseFolder();
    // Stop when no window's document is measured into: the run in progress.
    bool RouteStopToTheRunInProgress(CCmdUI* pCmdUI);
    void OnUpdateActiveChildCommand(CCmdUI* pCmdUI);

    IApplicationShell& m_app;
    QMdiArea* m_mdiArea;
    CommandActions* m_actions = nullptr;
    std::map<int, std::vector<QMenu*>> m_menus;
    int m_nCurrentMenu = 0;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_idleMessage = nullptr;
    WindowListMenu* m_windowList = nullptr;
    WindowListMenu* m_featureList = nullptr;
    std::vector<QPointer<QWidget>> m_featureWindows;
    LockIndicators* m_lockIndicators = nullptr;
    QTimer* m_idleTimer = nullptr;
    QPointer<CompareWindow> m_compare;
    QPointer<SeriesWindow> m_series;
    bool m_bCommandRunning = false;
};
