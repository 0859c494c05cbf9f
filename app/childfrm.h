#pragma once
// A measurement window: an MDI child frame holding one view of a document.
// It starts at 900 x 600 pixels, or larger where the form needs more with
// this platform's dialog font; the form view then shrinks it to the form.
// Closing the last window of a document closes the document (after asking to
// save it); closing another one only closes that view.

#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "framework/cmdtarget.h"

class CDocument;
class CView;
class CWQDView;
class IFrameHost;
class FitPanel;
class FormViewPeer;
class QDockWidget;

class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT

public:
    static constexpr int kInitialWidth = 900;
    static constexpr int kInitialHeight = 600;

    // Creates the view's window in host; the view is added to doc.
    CChildFrame(IFrameHost& host, CDocument& doc, std::unique_ptr<CView> view);
    ~CChildFrame() override;

    CView* View() const { return m_view.get(); }
    CDocument* Document() const { return m_pDocument; }
    FormViewPeer* Peer() const { return m_peer; }
    bool IsDisposed() const { return m_bDisposed; }

    // Shows the window, lets the view fill its form and fit the frame to it
    // (never beyond the MDI area), and activates the window: maximised when
    // the window active before was.
    void InitialUpdate();
    // Destroys the view now and the window later (it may be closing itself).
    void Dispose();
    // The document's title, with ":n" when the document has several windows,
    // and " (measuring)" while a run or calibration measures into it.
    void UpdateTitle(int windowNumber);
    // Whether a run or calibration measures into this window's document,
    // whatever started it.
    bool IsRunning() const;
    // Shrinks the window where it is larger than the MDI area shown now.
    void FitIntoArea();
    // The size at which the frame shows the whole form with this platform's
    // dialog font.
    QSize FormFrameSize();

    // Brings the form's controls up to date with the runs (idle update).
    void UpdateControls();
    // The view (then its document, which saves itself), then Close.
    bool RouteCommand(UINT id, CCmdUI* pCmdUI);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The start size was chosen to hold the form; a wider dialog font than
    // the one it was chosen for needs a wider start.
    void MakeRoomForForm();
    // The measurement view of this window, or null (none, or gone).
    CWQDView* ChartView() const;
    // Enabled while the view's document has points: a chart to take or fit.
    void OnUpdateChartCommand(CCmdUI* pCmdUI) const;
    // Export picture, Copy picture, Print and Print Preview of the view's chart.
    void MapChartPictureCommands();
    // Analysis > Fit exponentials: shows the window's fit panel, docked at
    // the right of the main window beside the measurement windows (tabbed
    // with other windows' panels there).
    void MapFitCommand();
    void ShowFitPanel();
    void DeleteFitDock();

    IFrameHost& m_host;
    CDocument* m_pDocument;
    std::unique_ptr<CView> m_view;
    FormViewPeer* m_peer = nullptr;
    // Made when first asked for; goes before the view.
    QPointer<QDockWidget> m_fitDock;
    QPointer<FitPanel> m_fitPanel;
    bool m_bDisposed = false;
};
