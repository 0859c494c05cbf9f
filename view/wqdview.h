#pragma once
// The measurement form view: the nine sequence values in a form, the options
// of its window (measurement mode, scope sampling rate, trigger, pulse
// height), the Start button's measurement run, the offset calibration, the
// mode and trigger commands and the measurement sequence on the wire.

#include <functional>
#include <optional>
#include <string>

#include "acquisition/document_run.h"
#include "acquisition/run_acquisition.h"
#include "acquisition/run_values.h"
#include "device/sequence_exchange.h"
#include "framework/types.h"
#include "framework/view.h"
#include "record/settings_form.h"
#include "record/wqddoc.h"
#include "view/chart_geometry.h"
#include "view/kept_fit_connection.h"
#include "view/result_presentation.h"
#include "view/window_fit.h"

class CCmdUI;
class CUsbPort;

class CWQDView : public CFormView, public ISettingsForm {
public:
    CWQDView();

    CWQDDoc* GetDocument() const { return static_cast<CWQDDoc*>(CView::GetDocument()); }

    // Copies the document's nine values into the form, fills the controls and
    // fits the frame to the form (shrinking only).
    void OnInitialUpdate() override;
    // The nine edits and their limits, in the form's exchange order.
    void DoDataExchange(CDataExchange* pDX) override;
    // The signal range line and the chart of the document's curves, with
    // this window's zoom, time labels and fit, the readout's highlight and the
    // rubber band of a zoom being dragged. A fit of data that have changed
    // since is forgotten first.
    void OnDraw(CDC* pDC) override;
    // ISettingsForm: the nine-value copy, then the values into the controls.
    void LoadFormFromDocument() override;

    // One measurement sequence on an open link, as a run of the window
    // measures it (PlanRun, MeasureSequence) with that actinic amplitude:
    // programs the instrument from the window settings and the document,
    // waits for the end of the train, reads the 251 samples and converts them
    // into values (room for 251), with their smallest and largest value among
    // the first m_nPulses. Writes the document's time axis and the window's
    // m_nDeviceRevision and m_nSeparationMin. Unless the result is
    // kSequenceOk, values, minimum and maximum are untouched.
    int RunSequence(CUsbPort& port, int nActinicAmplitude, double* pValues, double* pMin,
                    double* pMax);

    // What a run of the window's settings and the document's measures, on the
    // instrument chosen now, as Start takes it once the form is in the
    // document.
    RunPlan PlanRun() const;
    // The form's nine values over the document's values of the run's other
    // fields, and the window's measurement options: what the window's runs
    // (and a series started from the window) are made from.
    RunValues WindowRunValues() const;
    RunOptions WindowRunOptions() const;

    // Command handlers (see the constructor's command map). Start and
    // Calibrate offset begin a run into the document (DocumentRun) on a
    // worker thread and return; Stop asks the run measuring into the
    // document, whatever started it, to end.
    void OnStart();
    void OnCalibrateOffset();
    void OnStop();
    void OnUpdateStop(CCmdUI* pCmdUI);
    // Handles the run's posted results until no run measures into the
    // document (tests).
    void WaitForRun();
    // Whether a run measures into the document, whatever started it.
    bool IsRunActive() const { return RunHere() != nullptr; }
    RunState RunStateNow() const;
    // Called after each average the window's run stored in the document.
    void SetAverageStoredHook(std::function<void(CWQDDoc&)> hook) {
        m_averageStored = std::move(hook);
    }
    // Called when a run of the window that stored averages is over and its
    // end is in the document's measurement details.
    void SetRunEndedHook(std::function<void(CWQDDoc&)> hook) { m_runEnded = std::move(hook); }
    // Greys the form's edits while a run measures into the document, and
    // Start while any run is in progress (one instrument).
    void UpdateRunControls();
    // Commands that would change a run's settings: disabled while a run
    // measures into the document.
    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;
    void OnModeNormal();
    void OnModeBackground();
    void OnModeScopePreamp();
    void OnModeScopeIntegrator();
    void OnPulseHeight();
    void OnExtTrigger();
    void OnTriggerRising();
    void OnTriggerFalling();
    void OnTimingSetup();
    void OnScopeSampleRate();

    // The chart under the pointer (wqdview_chart.cpp), anywhere in its
    // frame: the readout in the status bar, a rectangle dragged over it
    // zooms both axes to it (a drag under kClickLimit units either way is a
    // click), the wheel zooms the time axis about the pointer and, with
    // Shift, the value axis; a double click returns to the autoscaled range.
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    bool OnMouseWheel(UINT nFlags, int zDelta, CPoint point) override;
    void OnMouseLeave() override;
    void OnResetZoom();
    void OnTimeLabels();
    void OnUpdateResetZoom(CCmdUI* pCmdUI);
    void OnUpdateTimeLabels(CCmdUI* pCmdUI);

    // The chart as this window shows it (zoom, time labels, summary line)
    // drawn into rect, for a picture of it.
    void DrawChartPicture(CDC* pDC, const CRect& rect) const;
    // The size of the window's chart with its summary line: the default size
    // of a picture.
    CSize ChartPictureSize() const;
    // Whether the document has points to draw.
    bool HasChart() const;
    // The time-labels choice of the last window that made one (View > Time
    // labels); off without one.
    static bool TimeLabelsFromProfile();
    // Where the last drawing put the chart; null when it drew none.
    const ChartGeometry* LastChart() const { return m_chart ? &*m_chart : nullptr; }

    void OnUpdateModeNormal(CCmdUI* pCmdUI);
    void OnUpdateModeBackground(CCmdUI* pCmdUI);
    void OnUpdateModeScopePreamp(CCmdUI* pCmdUI);
    void OnUpdateModeScopeIntegrator(CCmdUI* pCmdUI);
    void OnUpdatePulseHeight(CCmdUI* pCmdUI);
    void OnUpdateExtTrigger(CCmdUI* pCmdUI);
    void OnUpdateTriggerRising(CCmdUI* pCmdUI);
    void OnUpdateTriggerFalling(CCmdUI* pCmdUI);

    // Window settings, in declaration order. The nine form values are the
    // user's working copy of the document's fields of the same names; they
    // get the document's values in OnInitialUpdate.
    int m_nActinicAmplitude = 0;  // mA, control 1000
    int m_nActinicDuration = 0;   // us, control 1001
    int m_nProbeAmplitude = 0;    // mA, control 1003
    int m_nProbeDuration = 0;     // us, control 1004
    int m_nPulses = 0;            // control 1005
    int m_nSeparationMin = 0;     // us, control 1006
    int m_nSeparationMax = 0;     // us, control 1008
    int m_nAverages = 0;          // control 1007
    int m_nRepetition = 0;        // s, control 1009
    int m_nMode = ModeNormal;     // mode of the next run
    int m_nRateIndex = 0;         // scope sampling rate 0..3
    BYTE m_bExtTrigger = 0;
    BYTE m_bFallingEdge = 0;     // 1 falling edge, 0 rising edge
    int m_nDeviceRevision = -1;  // -1 not yet known, else 0 or 1
    BYTE m_bPulseHeight = 0;

    // The chart's settings of this window: the ranges it is zoomed to (an
    // axis without one autoscales), kept through repaints and new runs until
    // reset; time labels on the log axis, remembered in the profile for new
    // windows.
    ChartZoom m_zoom;
    bool m_bTimeLabels = false;
    // The exponential fit shown over the chart (Analysis > Fit exponentials),
    // forgotten when the document's data change.
    WindowFit m_fit;
    // Keeps m_fit with the document's details and shows the fit kept there.
    KeptFitConnection m_keptFit;

    // A drag shorter than this in both directions is a click.
    static constexpr int kClickLimit = 5;

private:
    // The nine values between the form and the document.
    void CopyFormFromDocument(const CWQDDoc& doc);
    void CopyFormToDocument(CWQDDoc& doc) const;
    // Tests the nine values against the form's limits without reading the
    // controls; the first one outside gets the range message and the focus.
    bool FormValuesWithinLimits();

    // The run measuring into the document; null when none does.
    DocumentRun* RunHere() const;
    // What the window's runs tell it: the sequences' traces, the progress
    // and the outcome in the status bar, each average's repaint.
    DocumentRunHooks RunHooks();
    void RunEnded(CWQDDoc& doc, const RunOutcome& outcome);

    // What a sequence leaves in the window: the revision it found and the
    // first separation it used.
    void TakeSequenceTraces(int deviceRevision, int separationMin);

    // The chart (wqdview_chart.cpp).
    ResultChartOptions ChartOptions() const;
    // Shows the readout at point (kept as the pointer's place) in the status
    // bar and highlights its point.
    void ShowReadout(std::optional<CPoint> point);
    // The readout's text at point on the last drawing; the point it reads, or -1.
    int ShowReadoutText(std::optional<CPoint> point);

    // Where the last drawing put the chart; nothing when it drew none.
    std::optional<ChartGeometry> m_chart;
    int m_nHighlight = -1;              // the running average's point the readout shows
    std::optional<CPoint> m_ptPointer;  // where the pointer is over the window, if it is
    bool m_bDragging = false;
    CPoint m_ptDragStart;
    CPoint m_ptDragEnd;

    std::function<void(CWQDDoc&)> m_averageStored;
    std::function<void(CWQDDoc&)> m_runEnded;
    // Last, so that it is destroyed first: its worker uses the members above.
    DocumentRun m_run;
};
