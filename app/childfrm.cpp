#include "app/childfrm.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>

#include "app/fit/fit_panel.h"
#include "app/pictures/chart_pictures.h"
#include "app/precision_dialog.h"
#include "app/resources/command_ids.h"
#include "app/shell.h"
#include "framework/dialog_template.h"
#include "framework/document.h"
#include "framework/qt/form_view_peer.h"
#include "framework/view.h"
#include "view/wqdview.h"

CChildFrame::CChildFrame(IFrameHost& host, CDocument& doc, std::unique_ptr<CView> view)
    : m_host(host), m_pDocument(&doc), m_view(std::move(view)) {
    doc.AddView(m_view.get());
    auto* form = dynamic_cast<CFormView*>(m_view.get());
    const DialogTemplate* formTemplate = form ? FindDialogTemplate(form->GetTemplateId()) : nullptr;
    static const DialogTemplate kEmptyForm{0, "", 0, 0, "MS Shell Dlg", 8, true, {}};
    m_peer = new FormViewPeer(*m_view, formTemplate ? *formTemplate : kEmptyForm,
                              [this](int id) { m_host.DispatchControl(*m_view, id); });
    setWidget(m_peer);
    setWindowIcon(QIcon(QStringLiteral(":/icons/document.svg")));
    resize(kInitialWidth, kInitialHeight);

    // Close ends the document's windows, which the document does not own.
    MapCommand(ID_FILE_CLOSE, [this] { m_host.CloseDocument(*m_pDocument); });
    MapChartPictureCommands();
    MapFitCommand();
    MapPrecisionCommand();
}

CWQDView* CChildFrame::ChartView() const {
    return dynamic_cast<CWQDView*>(m_view.get());
}

void CChildFrame::OnUpdateChartCommand(CCmdUI* pCmdUI) const {
    const CWQDView* view = ChartView();
    pCmdUI->Enable(view && view->HasChart());
}

void CChildFrame::MapChartPictureCommands() {
    const auto title = [this] { return m_pDocument->GetTitle(); };
    MapCommand(ID_FILE_EXPORT_PICTURE,
               [this, title] { ExportChartPicture(PictureOf(*ChartView()), title(), window()); });
    MapCommand(ID_EDIT_COPY_PICTURE, [this] { CopyChartPicture(PictureOf(*ChartView()), this); });
    MapCommand(ID_FILE_PRINT,
               [this, title] { PrintChart(PictureOf(*ChartView()), title(), false, window()); });
    MapCommand(ID_FILE_PRINT_PREVIEW,
               [this, title] { PrintChart(PictureOf(*ChartView()), title(), true, window()); });
    // Only a window whose document has points has a chart to take.
    for (UINT id :
         {ID_FILE_EXPORT_PICTURE, ID_EDIT_COPY_PICTURE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW}) {
        MapUpdate(id, [this](CCmdUI* pCmdUI) { OnUpdateChartCommand(pCmdUI); });
    }
}

void CChildFrame::MapFitCommand() {
    MapCommand(ID_ANALYSIS_FIT, [this] { ShowFitPanel(); });
    MapUpdate(ID_ANALYSIS_FIT, [this](CCmdUI* pCmdUI) { OnUpdateChartCommand(pCmdUI); });
}

void CChildFrame::MapPrecisionCommand() {
    MapCommand(ID_MEASUREMENT_PRECISE, [this] { OnStopWhenPrecise(); });
    MapUpdate(ID_MEASUREMENT_PRECISE, [this](CCmdUI* pCmdUI) {
        const CWQDView* view = ChartView();
        pCmdUI->Enable(view && !view->IsRunActive());
    });
}

void CChildFrame::OnStopWhenPrecise() {
    CWQDView* view = ChartView();
    if (!view || view->IsRunActive()) {
        return;
    }
    const std::optional<PrecisionChoice> chosen = AskPrecision(
        window(), {view->m_precisionTarget, view->m_bStopWhenPrecise}, view->LiveFitJob());
    if (chosen) {
        view->m_precisionTarget = chosen->target;
        view->m_bStopWhenPrecise = chosen->stopWhenPrecise;
    }
}

void CChildFrame::ShowFitPanel() {
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!m_fitDock && main) {
        m_fitDock = new QDockWidget(main);
        m_fitDock->setObjectName(QStringLiteral("fitDock"));
        m_fitDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        m_fitPanel = new FitPanel(*ChartView(), m_fitDock);
        m_fitPanel->setWindowFlags(Qt::Widget);  // a part of the dock, not a window of its own
        m_fitPanel->UpdateTitle(windowTitle());
        m_fitDock->setWindowTitle(m_fitPanel->windowTitle());
        m_fitDock->setWidget(m_fitPanel);
        // The panel's Close puts the dock away.
        m_fitPanel->installEventFilter(this);
        const auto others = main->findChildren<QDockWidget*>(QStringLiteral("fitDock"));
        main->addDockWidget(Qt::RightDockWidgetArea, m_fitDock);
        for (QDockWidget* other : others) {
            if (other != m_fitDock && !other->isFloating()) {
                main->tabifyDockWidget(other, m_fitDock);
                break;
            }
        }
    }
    if (!m_fitDock) {
        return;
    }
    m_fitPanel->show();
    m_fitDock->show();
    m_fitDock->raise();
    m_fitPanel->setFocus();
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == m_fitPanel && m_fitDock &&
        !m_fitPanel->isVisibleTo(m_fitDock)) {
        m_fitDock->hide();
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::DeleteFitDock() {
    // The panel stops reporting to this frame first: while the dock deletes it,
    // it is no longer a whole FitPanel and the filter must not see it.
    if (m_fitPanel) {
        m_fitPanel->removeEventFilter(this);
    }
    delete m_fitDock;
}

CChildFrame::~CChildFrame() {
    DeleteFitDock();
    if (m_peer) {
        m_peer->DetachOwner();
    }
}

void CChildFrame::InitialUpdate() {
    const QMdiSubWindow* before = mdiArea() ? mdiArea()->currentSubWindow() : nullptr;
    if (before && before != this && before->isMaximized()) {
        showMaximized();
    } else {
        show();
        MakeRoomForForm();
    }
    m_view->OnInitialUpdate();
    if (mdiArea() && mdiArea()->isVisible()) {
        FitIntoArea();
    }
    m_host.ActivateFrame(*this);
    m_peer->FocusFirstControl();
}

void CChildFrame::MakeRoomForForm() {
    // Grows but never shrinks: a frame of 300 × 400 with a form needing 500 × 200 becomes 500 ×
    // 400.
    resize(size().expandedTo(FormFrameSize()));
}

QSize CChildFrame::FormFrameSize() {
    // The frame's title bar and borders are its contents margins, known even
    // while the window is not on the screen and its layout not yet applied.
    const QMargins frame = contentsMargins();
    return m_peer->TemplateSize() +
           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void CChildFrame::Dispose() {
    if (m_bDisposed) {
        return;
    }
    m_bDisposed = true;
    m_peer->DetachOwner();
    DeleteFitDock();
    m_view.reset();
    hide();
    deleteLater();
    m_host.ActivateNextFrame();
}

void CChildFrame::UpdateTitle(int windowNumber) {
    QString title = QString::fromStdString(m_pDocument->GetTitle());
    if (windowNumber > 0) {
        title += ':' + QString::number(windowNumber);
    }
    if (IsRunning()) {
        title += QStringLiteral(" (measuring)");
    }
    if (windowTitle() != title) {
        setWindowTitle(title);
        if (m_fitPanel) {
            m_fitPanel->UpdateTitle(title);
            m_fitDock->setWindowTitle(m_fitPanel->windowTitle());
        }
    }
}

void CChildFrame::FitIntoArea() {
    if (mdiArea() && !isMaximized()) {
        // The area inside its frame: its viewport may not be laid out yet.
        const QSize area = mdiArea()->contentsRect().size();
        resize(size().boundedTo(area));
        // Where the area's next place would put part of it outside, it moves
        // in (to the corner when its least size is larger than the area).
        move(std::clamp(x(), 0, std::max(0, area.width() - width())),
             std::clamp(y(), 0, std::max(0, area.height() - height())));
    }
}

bool CChildFrame::IsRunning() const {
    const CWQDView* view = ChartView();
    return view && view->IsRunActive();
}

void CChildFrame::UpdateControls() {
    if (CWQDView* view = ChartView()) {
        view->UpdateRunControls();
    }
}

bool CChildFrame::RouteCommand(UINT id, CCmdUI* pCmdUI) {
    // The view is null after Dispose, and the frame's own commands are then still looked up.
    if (m_view && m_view->OnCmdMsg(id, pCmdUI)) {
        return true;
    }
    return HandleOwnCommand(id, pCmdUI);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The frame goes through Dispose, never by the close event itself. A
    // close event always comes from the user (Close closes documents
    // directly), so it runs as a command would.
    event->ignore();
    if (!m_bDisposed) {
        m_host.RunCommand([this] { m_host.CloseFrame(*this); });
    }
}
