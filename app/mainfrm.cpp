/*
 * Runs the program's main window: it holds the measurement windows in an MDI area, sends each
 * command to whoever handles it, and keeps menus, titles, panes and window lists in step with the
 * program's state. Menu items, toolbar buttons and shortcuts go through Dispatch, which runs one
 * command at a time and asks for its state before carrying it out. UpdateCommandUI redraws that
 * state after a command, on a change of window, when a menu opens and on a timer. LoadFrame has to
 * run before the window is used, and ShowAtStart after the first documents are open.
 */
#include "app/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "acquisition/measurement_run.h"
#include "app/browser/measurement_browser.h"
#include "app/childfrm.h"
#include "app/command_actions.h"
#include "app/compare/compare_window.h"
#include "app/document_properties_dialog.h"
#include "app/lock_indicators.h"
#include "app/main_window_placement.h"
#include "app/recent_file_list.h"
#include "app/resources/accelerators.h"
#include "app/resources/command_ids.h"
#include "app/resources/strings.h"
#include "app/series/series_window.h"
#include "app/window_list_menu.h"
#include "framework/document.h"
#include "framework/host.h"
#include "framework/qt/qt_host.h"
#include "framework/view.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "view/wqdview.h"

CMainFrame::CMainFrame(IApplicationShell& app) : m_app(app), m_mdiArea(new QMdiArea(this)) {
    setWindowTitle(QString::fromStdString(LoadResString(IDS_MAINFRAME_TITLE)));
    setCentralWidget(m_mdiArea);
    // UpdateCommandUI returns at once while m_actions is null, so a signal that comes before
    // LoadFrame does nothing.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUI(); });

    MapCommand(ID_VIEW_TOOLBAR, [this] { OnViewToolbar(); });
    // isHidden tells whether the bar itself was switched off. isVisible would also be false while
    // the main window is not shown, and the check mark would then be wrong.
    MapUpdate(ID_VIEW_TOOLBAR,
              [this](CCmdUI* pCmdUI) { pCmdUI->SetCheck(!m_toolBar->isHidden()); });
    MapCommand(ID_VIEW_STATUS_BAR, [this] { OnViewStatusBar(); });
    MapUpdate(ID_VIEW_STATUS_BAR,
              [this](CCmdUI* pCmdUI) { pCmdUI->SetCheck(!statusBar()->isHidden()); });
    MapCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
    MapCommand(ID_WINDOW_ARRANGE, [this] { OnWindowArrange(); });
    MapCommand(ID_WINDOW_CASCADE, [this] { OnWindowCascade(); });
    MapCommand(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
    MapCommand(ID_WINDOW_COMPARE, [this] { OnWindowCompare(); });
    MapCommand(ID_FILE_PROPERTIES, [this] { OnFileProperties(); });
    MapUpdate(ID_FILE_PROPERTIES, [this](CCmdUI* pCmdUI) { OnUpdateActiveChildCommand(pCmdUI); });
    MapCommand(ID_FILE_BROWSE_FOLDER, [this] { OnFileBrowseFolder(); });
    MapCommand(ID_MEASUREMENT_SERIES, [this] { ShowSeriesWindow(); });
    for (UINT id : {ID_WINDOW_NEW, ID_WINDOW_ARRANGE, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ}) {
        MapUpdate(id, [this](CCmdUI* pCmdUI) { OnUpdateActiveChildCommand(pCmdUI); });
    }
}

CMainFrame::~CMainFrame() {
    // The widgets that go with the window must not call back into it.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // The timer exists only once LoadFrame has run.
    if (m_idleTimer) {
        m_idleTimer->stop();
    }
}

// The order matters: menus and toolbar take their items from m_actions, and the closing
// UpdateCommandUI uses the window lists and the lock indicators without a null check, so these
// must exist by then.
void CMainFrame::LoadFrame() {
    m_actions = new CommandActions(this, [this](UINT id) { Dispatch(id); });
    for (int menuId : {IDR_MAINFRAME_MENU, IDR_WQDTYPE_MENU}) {
        m_menus[menuId] = m_actions->BuildMenus(menuId, this);
        for (QMenu* menu : m_menus[menuId]) {
            // Refreshing as the menu opens shows the present state, not the one left by the last
            // timer tick.
            connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        }
    }
    // The menu that takes the two window lists is recognised by its New Window command, not by its
    // position. UpdateWindowList relies on both lists, so that command has to stay in one of the
    // menus of IDR_WQDTYPE_MENU.
    for (QMenu* menu : m_menus[IDR_WQDTYPE_MENU]) {
        if (menu->actions().contains(Action(ID_WINDOW_NEW))) {
            m_windowList = new WindowListMenu(*menu, true);
            m_featureList = new WindowListMenu(*menu, false);
        }
    }
    CreateToolBar();
    CreateStatusBar();
    CreateAccelerators();
    ShowMenu(IDR_MAINFRAME_MENU);

    m_idleTimer = new QTimer(this);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        // The timer also fires in event loops nested inside a command or a modal dialog. Skipping
        // those ticks leaves menus and titles alone while a command is halfway through its work.
        if (!m_bCommandRunning && !QApplication::activeModalWidget()) {
            UpdateCommandUI();
        }
    });
    m_idleTimer->start(kIdleUpdateMs);
    UpdateCommandUI();
}

void CMainFrame::CreateToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar%1").arg(ID_VIEW_TOOLBAR));
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_actions->FillToolbar(*m_toolBar, IDR_MAINFRAME_TOOLBAR);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

QWidget* CMainFrame::CreateProgressPane(QStatusBar& bar) {
    // The progress of a run: its words and a bar, shown only while one goes on.
    auto* pane = new QWidget(&bar);
    pane->setObjectName(StatusPaneObjectName(ID_INDICATOR_PROGRESS));
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(pane));
    auto* progress = new QProgressBar(pane);
    progress->setTextVisible(false);
    progress->setMaximumWidth(kProgressBarWidth);
    // Held to the height of the text, so that showing the bar does not make the status bar taller.
    progress->setMaximumHeight(bar.fontMetrics().height());
    layout->addWidget(progress);
    pane->hide();
    return pane;
}

// The outcome, progress, figure, readout and instrument panes are kept in no member here; their
// object names are the handle by which other code can find them, so a name must not change on its
// own.
void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar%1").arg(ID_VIEW_STATUS_BAR));
    // The message pane: "Ready", replaced by a command's prompt while one is pointed at.
    m_idleMessage = new QLabel(QString::fromStdString(LoadResString(AFX_IDS_IDLEMESSAGE)), bar);
    m_idleMessage->setObjectName(StatusPaneObjectName(ID_INDICATOR_MESSAGE));
    // The stretch of 1 gives this pane the width the others leave. Being an ordinary widget, it is
    // covered by a temporary status bar message, while the permanent ones to its right stay
    // visible.
    bar->addWidget(m_idleMessage, 1);
    // The outcome of the last run, which pointing at a command leaves alone.
    auto* outcome = new QLabel(bar);
    outcome->setObjectName(StatusPaneObjectName(ID_INDICATOR_OUTCOME));
    bar->addPermanentWidget(outcome);
    bar->addPermanentWidget(CreateProgressPane(*bar));
    // The figure a run follows and how near its target it is.
    auto* figure = new QLabel(bar);
    figure->setObjectName(StatusPaneObjectName(ID_INDICATOR_FIGURE));
    bar->addPermanentWidget(figure);
    // The readout of the chart under the pointer, which the measurement window writes.
    auto* readout = new QLabel(bar);
    readout->setObjectName(StatusPaneObjectName(ID_INDICATOR_READOUT));
    // Wide enough for a long sample readout, so the neighbouring panes do not shift as the pointer
    // moves over the chart.
    readout->setMinimumWidth(readout->fontMetrics().horizontalAdvance(
        QStringLiteral("Point 256   t = 1.23457e+06 \u00B5s   Amplitude = -0.123457")));
    bar->addPermanentWidget(readout);
    // The instrument the program talks to.
    auto* instrument = new QLabel(bar);
    instrument->setObjectName(StatusPaneObjectName(ID_INDICATOR_INSTRUMENT));
    bar->addPermanentWidget(instrument);
    m_lockIndicators = new LockIndicators(*bar);
}

void CMainFrame::CreateAccelerators() {
    // The table is used without a null check, so IDR_MAINFRAME_ACCEL must exist. The shortcuts go
    // through Dispatch like menu items, so the key of a disabled command does nothing.
    for (const Accelerator& accelerator : FindAccelerators(IDR_MAINFRAME_ACCEL)->entries) {
        auto* shortcut = new QShortcut(KeySequenceOf(accelerator), this);
        UINT id = accelerator.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { Dispatch(id); });
    }
}

void CMainFrame::ShowMenu(int menuId) {
    // UpdateCommandUI calls this on every timer tick; without the early return the menu bar would
    // be emptied and refilled each time, even under an open menu.
    if (menuId == m_nCurrentMenu) {
        return;
    }
    // This only takes the menus off the bar. The QMenu objects live on in m_menus and are put back
    // at the next switch.
    menuBar()->clear();
    for (QMenu* menu : m_menus[menuId]) {
        menuBar()->addMenu(menu);
    }
    m_nCurrentMenu = menuId;
}

std::vector<QMenu*> CMainFrame::CurrentMenus() const {
    return m_menus.at(m_nCurrentMenu);
}

QAction* CMainFrame::Action(UINT id) const {
    return m_actions->Action(id);
}

CChildFrame* CMainFrame::CreateChildFrame(CDocument& doc, std::unique_ptr<CView> view) {
    // Each new window a step down and to the right of the one before.
    constexpr int kCascadeSteps = 8;
    // Counted before the new frame joins the area, so the first window gets step 0. With nine
    // windows open, 9 % 8 gives 1, and the tenth opens one step in.
    int step = static_cast<int>(ChildFrames().size()) % kCascadeSteps;
    auto* frame = new CChildFrame(*this, doc, std::move(view));
    m_mdiArea->addSubWindow(frame);
    frame->hide();
    frame->move(step * kCascadeStep, step * kCascadeStep);
    return frame;
}

CChildFrame* CMainFrame::ActiveChild() const {
    // currentSubWindow still names the window when the focus is in another top-level window such
    // as the compare window, where activeSubWindow would give null. A disposed frame that is still
    // in the area counts as none.
    auto* frame = qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow());
    return frame && !frame->IsDisposed() ? frame : nullptr;
}

std::vector<CChildFrame*> CMainFrame::ChildFrames() const {
    std::vector<CChildFrame*> frames;
    // Creation order does not change when windows are activated, so title numbers, the window list
    // and the cascade stay steady.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (frame && !frame->IsDisposed()) {
            frames.push_back(frame);
        }
    }
    return frames;
}

std::vector<CChildFrame*> CMainFrame::FramesOf(const CDocument& doc) const {
    std::vector<CChildFrame*> frames;
    for (CChildFrame* frame : ChildFrames()) {
        if (frame->Document() == &doc) {
            frames.push_back(frame);
        }
    }
    return frames;
}

void CMainFrame::ActivateFrame(CChildFrame& frame) {
    m_mdiArea->setActiveSubWindow(&frame);
    // The area sends no activation signal when the frame was active already, so the refresh is
    // asked for here as well.
    UpdateCommandUI();
}

void CMainFrame::ActivateNextFrame() {
    std::vector<CChildFrame*> frames = ChildFrames();
    // Steps in only when the area has not made another window current itself, and then takes the
    // newest one.
    if (!ActiveChild() && !frames.empty()) {
        ActivateFrame(*frames.back());
    }
}

CChildFrame* CMainFrame::RunningChild() const {
    for (CChildFrame* frame : ChildFrames()) {
        if (frame->IsRunning()) {
            return frame;
        }
    }
    return nullptr;
}

// Serves two purposes: with a CCmdUI it asks for the command's state, with null it carries the
// command out. The active window is asked first, then this frame, then the application, and the
// first to return true ends the search.
bool CMainFrame::RouteCommand(UINT id, CCmdUI* pCmdUI) {
    CChildFrame* child = ActiveChild();
    if (id == ID_MEASUREMENT_STOP) {
        // Stop belongs to the window that is measuring, even when another one is active. With no
        // such window, child is null here, so the active window is not asked in its place.
        child = RunningChild();
        if (!child && RunInProgress()) {
            return RouteStopToTheRunInProgress(pCmdUI);
        }
    }
    if (child && child->RouteCommand(id, pCmdUI)) {
        return true;
    }
    if (HandleOwnCommand(id, pCmdUI)) {
        return true;
    }
    return m_app.RouteCommand(id, pCmdUI);
}

void CMainFrame::RunCommand(const std::function<void()>& command) {
    // A command may run an event loop of its own, in which further clicks and keys arrive. A
    // command that comes in then is dropped, not queued.
    if (m_bCommandRunning) {
        return;
    }
    m_bCommandRunning = true;
    command();
    m_bCommandRunning = false;
    // The timer held its updates back while the command ran, so its effects are shown now.
    UpdateCommandUI();
}

void CMainFrame::CloseDocument(CDocument& doc) {
    m_app.OnFileClose(doc);
}

void CMainFrame::CloseFrame(CChildFrame& frame) {
    m_app.CloseFrame(frame);
}

void CMainFrame::Dispatch(UINT id) {
    RunCommand([this, id] {
        CCmdUI state(id);
        // Menus and buttons can lag behind the program by one timer interval, and a shortcut has
        // no state of its own, so the state is asked afresh. Only a handled, enabled command is
        // routed a second time, with null, to be carried out.
        if (RouteCommand(id, &state) && state.m_bEnabled) {
            RouteCommand(id, nullptr);
        }
    });
}

void CMainFrame::DispatchControl(CView& view, int id) {
    // Goes straight to the view, without the routing and the state check of Dispatch, but still
    // under the one-command rule. RunCommand calls the lambda before it returns, so holding view
    // by reference is enough.
    RunCommand([&view, id] { view.OnCmdMsg(static_cast<UINT>(id), nullptr); });
}

void CMainFrame::UpdateCommandUI() {
    if (!m_actions) {
        return;
    }
    // The menu bar follows the active window: the document menus with one, the main frame's own
    // without. It is switched first, so that the states below are set for the menus on show.
    ShowMenu(ActiveChild() ? IDR_WQDTYPE_MENU : IDR_MAINFRAME_MENU);
    m_actions->Update([this](UINT id, CCmdUI* pCmdUI) { return RouteCommand(id, pCmdUI); });
    for (CChildFrame* frame : ChildFrames()) {
        frame->UpdateControls();
    }
    UpdateRecentFileItems();
    // Comes before UpdateWindowList, which copies the window titles into the menu.
    UpdateTitles();
    UpdateWindowList();
    m_lockIndicators->Update();
    // Read from the profile at each update, so an open compare window follows a changed time label
    // setting without being told.
    if (m_compare) {
        m_compare->SetTimeLabels(CWQDView::TimeLabelsFromProfile());
    }
}

void CMainFrame::DocumentsChanged() {
    // Only this compare window draws on the open documents. Those made from the folder browser
    // list fixed files and need no refresh.
    if (m_compare) {
        m_compare->Refresh();
    }
}

void CMainFrame::UpdateRecentFileItems() {
    const CRecentFileList& list = m_app.RecentFiles();
    for (int i = 0; i < kRecentFileCount; ++i) {
        // Relies on the ids of the recent file items being consecutive from ID_FILE_MRU_FILE1 on.
        QAction* action = Action(ID_FILE_MRU_FILE1 + i);
        if (i < list.Count()) {
            action->setText(QString::fromStdString(list.MenuText(i)));
            action->setVisible(true);
        } else {
            // An empty list shows the grayed placeholder.
            action->setText(QStringLiteral("Recent File"));
            // Slot 0 gets here only when the list is empty, so the placeholder never stands beside
            // real entries. With two files, slots 0 and 1 show them and the rest are hidden.
            action->setVisible(i == 0);
        }
    }
}

void CMainFrame::UpdateTitles() {
    QString title = QString::fromStdString(LoadResString(IDS_MAINFRAME_TITLE));
    // A maximised window's title is added by the MDI area itself, as
    // " - [WQD1]"; the document's name is then not added here.
    CChildFrame* child = ActiveChild();
    if (child && !child->isMaximized()) {
        title += " - " + QString::fromStdString(child->Document()->GetTitle());
    }
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
    for (CDocument* doc : m_app.Documents()) {
        std::vector<CChildFrame*> frames = FramesOf(*doc);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // A document's only window is passed 0; three windows of one document are passed 1, 2
            // and 3 in creation order. When one closes, the next update numbers the rest anew.
            frames[i]->UpdateTitle(frames.size() > 1 ? static_cast<int>(i) + 1 : 0);
        }
    }
}

void CMainFrame::UpdateWindowList() {
    std::vector<CChildFrame*> frames = ChildFrames();
    // Brings measuring windows to the top of the list; the stable partition keeps creation order
    // within both groups.
    std::stable_partition(frames.begin(), frames.end(),
                          [](const CChildFrame* frame) { return frame->IsRunning(); });
    const CChildFrame* active = ActiveChild();
    std::vector<WindowListMenu::Entry> entries;
    for (CChildFrame* frame : frames) {
        // A menu entry can outlive its window, so it holds a QPointer and checks it, and the
        // disposed state, when it is chosen.
        entries.push_back(
            {frame->windowTitle(), frame == active, [this, window = QPointer<CChildFrame>(frame)] {
                 if (window && !window->IsDisposed()) {
                     ActivateFrame(*window);
                 }
             }});
    }
    m_windowList->Update(entries);

    std::vector<WindowListMenu::Entry> features;
    for (QWidget* window : FeatureWindows()) {
        features.push_back({window->windowTitle(), false, [window = QPointer<QWidget>(window)] {
                                if (window) {
                                    // Clears the minimised bit alone, so a window that was
                                    // maximised before comes back maximised.
                                    window->setWindowState(window->windowState() &
                                                           ~Qt::WindowMinimized);
                                    window->show();
                                    window->raise();
                                    window->activateWindow();
                                }
                            }});
    }
    // The second argument carries the count on from the measurement windows: with three of them
    // listed it is 4.
    m_featureList->Update(features, entries.size() + 1);
}

void CMainFrame::KeepInFront(QWidget& window) {
    // Qt::Tool keeps the window above its parent, the main frame. Changing window flags hides a
    // widget in Qt, so this has to be called before show, as the callers here do.
    window.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Entries of windows deleted since have turned null; they are dropped here so that the list
    // does not grow with each window opened.
    std::erase_if(m_featureWindows, [](const QPointer<QWidget>& kept) { return !kept; });
    m_featureWindows.emplace_back(&window);
}

std::vector<QWidget*> CMainFrame::FeatureWindows() const {
    std::vector<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_featureWindows) {
        // A closed window that still exists is hidden and so drops out of the list. A minimised
        // one still counts as visible in Qt and stays listed.
        if (window && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

QSize CMainFrame::SizeForFirstFrame() {
    // Everything round the MDI area (menu, toolbar, status bar) as laid out
    // now; the area's own frame too.
    layout()->activate();
    // What is left of the window outside the area's inside: a window of 1000 by 800 with 980 by
    // 700 inside gives 20 by 100, to which the first form's frame size is added.
    const QSize chrome = size() - m_mdiArea->contentsRect().size();
    const std::vector<CChildFrame*> frames = ChildFrames();
    return chrome + (frames.empty() ? QSize() : frames.front()->FormFrameSize());
}

void CMainFrame::ShowAtStart() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    const std::optional<MainWindowPlacement> kept = ReadPlacement(AfxHost().Profile());
    if (kept) {
        // The normal geometry is set even when the window will open maximised, since this is the
        // size it returns to when maximising is undone.
        setGeometry(ClampToScreens(kept->normal, areas));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(CentredIn(screen->availableGeometry(), SizeForFirstFrame()));
    }
    // The windows opened so far are held to the area of the normal size,
    // which maximising only makes larger.
    layout()->activate();
    for (CChildFrame* frame : ChildFrames()) {
        frame->FitIntoArea();
    }
    // A first start, with nothing kept, opens maximised too.
    if (!kept || kept->maximized) {
        showMaximized();
    } else {
        show();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Stays false when the user cancels saving or when the close is refused because a command is
    // running; the event is then not accepted and the window stays.
    bool closing = false;
    auto closeDocuments = [this, &closing] {
        closing = m_app.SaveAllModified();
        if (closing) {
            m_app.CloseAllDocuments();
        }
    };
    if (!m_bCommandRunning) {
        // Run as a command, so that no other command can start while the questions about saving
        // are open. Exit already runs inside a command, where RunCommand would drop the call, so
        // that case below calls the closing steps directly.
        RunCommand(closeDocuments);
    } else if (!event->spontaneous()) {
        // Exit closes the window from within its command.
        closeDocuments();
    }
    // The window system's close button does nothing while a command runs.
    event->setAccepted(closing);
    if (closing) {
        // Written only when the window really closes. normalGeometry gives the size under a
        // maximised window, where geometry would give the maximised one.
        WritePlacement(AfxHost().Profile(), {normalGeometry(), isMaximized()});
    }
}

void CMainFrame::OnViewToolbar() {
    m_toolBar->setVisible(m_toolBar->isHidden());
}

void CMainFrame::OnViewStatusBar() {
    statusBar()->setVisible(statusBar()->isHidden());
}

void CMainFrame::OnWindowNew() {
    if (CChildFrame* child = ActiveChild()) {
        m_app.NewWindow(*child->Document());
    }
}

void CMainFrame::OnWindowArrange() {
    // Minimised windows in a row along the bottom of the area.
    int x = 0;
    for (CChildFrame* frame : ChildFrames()) {
        if (frame->isMinimized()) {
            // Each window starts where the one before it ended: three that are 200 wide go to x 0,
            // 200 and 400.
            frame->move(x, m_mdiArea->viewport()->height() - frame->height());
            x += frame->width();
        }
    }
}

void CMainFrame::OnWindowCascade() {
    // The MDI area's own cascade gives each window its size hint, which knows
    // nothing of the form. Here each window keeps the size its form needs, or
    // the area's if that is smaller, a step down and right of the one before;
    // a window that would leave the area starts again at the top left.
    const QSize area = m_mdiArea->viewport()->size();
    // Remembered because showing and raising the windows in turn can change which one is active.
    CChildFrame* active = ActiveChild();
    int step = 0;
    for (CChildFrame* frame : ChildFrames()) {
        if (frame->isMinimized()) {
            continue;
        }
        // Takes a maximised window back to normal first, so that the geometry set below applies to
        // it.
        frame->showNormal();
        const QSize size = frame->FormFrameSize().boundedTo(area);
        QPoint position(step * kCascadeStep, step * kCascadeStep);
        // With a step of 20, windows 500 wide in an area 530 wide go to 0 and 20; the third would
        // end at 540 and goes back to 0. The count starts again with it, so the fourth goes to 20.
        // At the top left a window fits in any case, its size being held to the area.
        if (position.x() + size.width() > area.width() ||
            position.y() + size.height() > area.height()) {
            step = 0;
            position = QPoint(0, 0);
        }
        frame->setGeometry(QRect(position, size));
        frame->raise();
        ++step;
    }
    if (active) {
        ActivateFrame(*active);
    }
}

void CMainFrame::OnWindowCompare() {
    ShowCompareWindow();
}

CompareWindow& CMainFrame::ShowCompareWindow() {
    // Made once and then shown again. The function handed over lists the open measurement
    // documents afresh at each call, so the window need not be given a new list.
    if (!m_compare) {
        m_compare = new CompareWindow(
            [this] {
                std::vector<const CWQDDoc*> documents;
                for (CDocument* doc : m_app.Documents()) {
                    if (const auto* measurement = dynamic_cast<const CWQDDoc*>(doc)) {
                        documents.push_back(measurement);
                    }
                }
                return documents;
            },
            this);
        KeepInFront(*m_compare);
    }
    m_compare->SetTimeLabels(CWQDView::TimeLabelsFromProfile());
    m_compare->show();
    m_compare->raise();
    m_compare->activateWindow();
    return *m_compare;
}

void CMainFrame::OnFileProperties() {
    if (CChildFrame* child = ActiveChild()) {
        if (auto* doc = dynamic_cast<CWQDDoc*>(child->Document())) {
            EditDocumentProperties(*doc, this);
        }
    }
}

void CMainFrame::OnFileBrowseFolder() {
    FileDialogRequest request;
    request.bFolder = true;
    const std::optional<std::string> folder = AfxHost().RunFileDialog(request);
    if (!folder) {
        return;
    }
    MeasurementBrowser::Actions actions;
    actions.open = [this](const std::string& path) {
        // The browser's actions do not pass through Dispatch, so the one-command rule is applied
        // here: while another command runs, opening a file does nothing.
        RunCommand([this, &path] { m_app.OpenDocumentFile(path); });
    };
    // The selected files alone, under their names within the folder, in a
    // compare window of their own.
    actions.compare = [this](const std::vector<MeasurementBrowser::ListedFile>& files) {
        constexpr int kTitleWidth = 480;  // the names in the title, at most
        // Its source of open documents is always empty, so it shows the chosen files and nothing
        // else. Each comparison makes a new window, apart from the one in m_compare.
        auto* compare = new CompareWindow([] { return std::vector<const CWQDDoc*>{}; }, this);
        QStringList names;
        for (const MeasurementBrowser::ListedFile& file : files) {
            compare->AddDocumentFile(file.path, file.name);
            names << QString::fromStdString(file.name);
        }
        compare->setWindowTitle(
            QStringLiteral("Compare ") +
            QFontMetrics(compare->font())
                .elidedText(names.join(QStringLiteral(", ")), Qt::ElideRight, kTitleWidth));
        KeepInFront(*compare);
        compare->SetTimeLabels(CWQDView::TimeLabelsFromProfile());
        compare->show();
        compare->raise();
        compare->activateWindow();
    };
    // True for a run in a measurement window as well as for a running series.
    actions.measuring = [this] { return RunningChild() || (m_series && m_series->IsRunning()); };
    auto* browser = new MeasurementBrowser(*folder, std::move(actions), this);
    KeepInFront(*browser);
    browser->show();
}

void CMainFrame::OnUpdateActiveChildCommand(CCmdUI* pCmdUI) {
    pCmdUI->Enable(ActiveChild() != nullptr);
}

bool CMainFrame::RouteStopToTheRunInProgress(CCmdUI* pCmdUI) {
    // Not checked for null: RouteCommand comes here only after RunInProgress has returned a run.
    CMeasurementRun* run = RunInProgress();
    if (pCmdUI) {
        pCmdUI->Enable(run->State() == RunState::Running);
    } else {
        run->RequestStop();
    }
    return true;
}

namespace {

// The form and the choices of the active measurement window, or a new
// document's settings when none is open.
std::optional<std::pair<StepSettings, RunOptions>> StartingPoint(CChildFrame* child,
                                                                 bool takeForm) {
    // Null both without a child and for a view of another kind; either way the settings come from
    // a fresh document that lives only for this call.
    auto* view = child ? dynamic_cast<CWQDView*>(child->View()) : nullptr;
    if (!view) {
        const std::unique_ptr<CWQDDoc> fresh = NewDocument();
        if (!fresh) {
            return std::nullopt;
        }
        fresh->KeepSettingsOutOfProfile();
        return std::pair{StepSettings::Of(*fresh), RunOptions{}};
    }
    // With takeForm the entries now in the form are read into the view first, and a form that does
    // not pass gives no starting point. Without it, the values the view already holds are used.
    if (takeForm && !view->UpdateData(true)) {
        return std::nullopt;
    }
    const StepSettings settings{view->WindowRunValues()};
    const RunOptions options = view->WindowRunOptions();
    return std::pair{settings, options};
}

}  // namespace

SeriesWindow* CMainFrame::Series() const {
    return m_series;
}

SeriesWindow& CMainFrame::ShowSeriesWindow() {
    if (!m_series) {
        SeriesWindow::Program program;
        program.startingPoint = [this](bool takeForm) {
            return StartingPoint(ActiveChild(), takeForm);
        };
        program.openNewDocument = [this](const std::function<void(CDocument&)>& fill) {
            // The cast is unchecked and relies on OpenNewDocument making a CWQDDoc; a null result
            // stays null.
            return static_cast<CWQDDoc*>(m_app.OpenNewDocument(fill));
        };
        program.openFile = [this](const std::string& path) { m_app.OpenDocumentFile(path); };
        program.closeIfUnmodified = [this](CDocument& doc) {
            const std::vector<CDocument*> open = m_app.Documents();
            // The document may have been closed in the meantime, so its address is looked up among
            // the open ones first, and IsModified is called only when it is found there. One with
            // unsaved changes stays open.
            if (std::find(open.begin(), open.end(), &doc) != open.end() && !doc.IsModified()) {
                m_app.OnFileClose(doc);
            }
        };
        m_series = new SeriesWindow(std::move(program), this);
        // Closing this window deletes it, so m_series has to read as null afterwards for the next
        // call to build a new one.
        m_series->setAttribute(Qt::WA_DeleteOnClose);
        KeepInFront(*m_series);
    }
    m_series->show();
    m_series->raise();
    m_series->activateWindow();
    return *m_series;
}
