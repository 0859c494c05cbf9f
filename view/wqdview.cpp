// The measurement form view: construction, command map, the form's data
// exchange and its filling from the document.

#include "view/wqdview.h"

#include <algorithm>
#include <array>
#include <string>

#include "framework/ddx.h"
#include "framework/host.h"
#include "record/record_ids.h"
#include "record/run_fields.h"
#include "view/form_ids.h"
#include "view/result_presentation.h"

namespace {

// One of the nine form values: its edit, the view's field and the run's
// field of the same name, whose limits the exchange tests.
struct FormValue {
    int controlId;
    int CWQDView::*viewField;
    const RunField* field;
};

// In the order of the form's data exchange.
constexpr std::array<FormValue, 9> kFormValues{{
    {IDC_ACTINIC_AMPLITUDE, &CWQDView::m_nActinicAmplitude,
     RunFieldOf(&CWQDDoc::m_nActinicAmplitude)},
    {IDC_ACTINIC_DURATION, &CWQDView::m_nActinicDuration, RunFieldOf(&CWQDDoc::m_nActinicDuration)},
    {IDC_PROBE_AMPLITUDE, &CWQDView::m_nProbeAmplitude, RunFieldOf(&CWQDDoc::m_nProbeAmplitude)},
    {IDC_PROBE_DURATION, &CWQDView::m_nProbeDuration, RunFieldOf(&CWQDDoc::m_nProbeDuration)},
    {IDC_PULSES, &CWQDView::m_nPulses, RunFieldOf(&CWQDDoc::m_nPulses)},
    {IDC_SEPARATION_MIN, &CWQDView::m_nSeparationMin, RunFieldOf(&CWQDDoc::m_nSeparationMin)},
    {IDC_SEPARATION_MAX, &CWQDView::m_nSeparationMax, RunFieldOf(&CWQDDoc::m_nSeparationMax)},
    {IDC_AVERAGES, &CWQDView::m_nAverages, RunFieldOf(&CWQDDoc::m_nAverages)},
    {IDC_REPETITION, &CWQDView::m_nRepetition, RunFieldOf(&CWQDDoc::m_nRepetition)},
}};

// Commands that talk to the instrument: one window at a time.
constexpr std::array<UINT, 2> kInstrumentCommands{IDC_START, ID_CALIBRATE_OFFSET};

// Commands that change what a run measures: not while a run measures into
// the window's document.
constexpr std::array<UINT, 12> kRunSettingCommands{
    ID_MODE_NORMAL,  ID_MODE_BACKGROUND,   ID_MODE_SCOPE_PREAMP, ID_MODE_SCOPE_INTEGRATOR,
    ID_PULSE_HEIGHT, ID_EXT_TRIGGER,       ID_TRIGGER_RISING,    ID_TRIGGER_FALLING,
    ID_TIMING_SETUP, ID_SCOPE_SAMPLE_RATE, ID_LOAD_SETTINGS,     ID_CALIBRATION_COEFFICIENTS,
};

// The length is deduced, so one function serves both command lists below and above their different
// sizes.
template <std::size_t N>
bool Contains(const std::array<UINT, N>& ids, UINT id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

CWQDView::CWQDView() : CFormView(IDD_WQD_FORM) {
    MapCommand(IDC_START, [this] { OnStart(); });
    MapCommand(ID_MODE_NORMAL, [this] { OnModeNormal(); });
    MapUpdate(ID_MODE_NORMAL, [this](CCmdUI* pCmdUI) { OnUpdateModeNormal(pCmdUI); });
    MapCommand(ID_MODE_BACKGROUND, [this] { OnModeBackground(); });
    MapUpdate(ID_MODE_BACKGROUND, [this](CCmdUI* pCmdUI) { OnUpdateModeBackground(pCmdUI); });
    MapCommand(ID_MODE_SCOPE_PREAMP, [this] { OnModeScopePreamp(); });
    MapUpdate(ID_MODE_SCOPE_PREAMP, [this](CCmdUI* pCmdUI) { OnUpdateModeScopePreamp(pCmdUI); });
    MapCommand(ID_MODE_SCOPE_INTEGRATOR, [this] { OnModeScopeIntegrator(); });
    MapUpdate(ID_MODE_SCOPE_INTEGRATOR,
              [this](CCmdUI* pCmdUI) { OnUpdateModeScopeIntegrator(pCmdUI); });
    MapCommand(ID_SCOPE_SAMPLE_RATE, [this] { OnScopeSampleRate(); });
    MapCommand(ID_TIMING_SETUP, [this] { OnTimingSetup(); });
    MapCommand(ID_CALIBRATE_OFFSET, [this] { OnCalibrateOffset(); });
    MapCommand(ID_MEASUREMENT_STOP, [this] { OnStop(); });
    MapUpdate(ID_MEASUREMENT_STOP, [this](CCmdUI* pCmdUI) { OnUpdateStop(pCmdUI); });
    MapCommand(ID_EXT_TRIGGER, [this] { OnExtTrigger(); });
    MapUpdate(ID_EXT_TRIGGER, [this](CCmdUI* pCmdUI) { OnUpdateExtTrigger(pCmdUI); });
    MapCommand(ID_TRIGGER_RISING, [this] { OnTriggerRising(); });
    MapUpdate(ID_TRIGGER_RISING, [this](CCmdUI* pCmdUI) { OnUpdateTriggerRising(pCmdUI); });
    MapCommand(ID_TRIGGER_FALLING, [this] { OnTriggerFalling(); });
    MapUpdate(ID_TRIGGER_FALLING, [this](CCmdUI* pCmdUI) { OnUpdateTriggerFalling(pCmdUI); });
    MapCommand(ID_PULSE_HEIGHT, [this] { OnPulseHeight(); });
    MapUpdate(ID_PULSE_HEIGHT, [this](CCmdUI* pCmdUI) { OnUpdatePulseHeight(pCmdUI); });
    MapCommand(ID_VIEW_RESET_ZOOM, [this] { OnResetZoom(); });
    MapUpdate(ID_VIEW_RESET_ZOOM, [this](CCmdUI* pCmdUI) { OnUpdateResetZoom(pCmdUI); });
    MapCommand(ID_VIEW_TIME_LABELS, [this] { OnTimeLabels(); });
    MapUpdate(ID_VIEW_TIME_LABELS, [this](CCmdUI* pCmdUI) { OnUpdateTimeLabels(pCmdUI); });
    m_run.SetHooks(RunHooks());
}

void CWQDView::OnInitialUpdate() {
    m_bTimeLabels = TimeLabelsFromProfile();
    CopyFormFromDocument(*GetDocument());
    m_keptFit.Connect(m_fit, *GetDocument());
    CFormView::OnInitialUpdate();
    ResizeParentToFit(true);
}

void CWQDView::DoDataExchange(CDataExchange* pDX) {
    for (const FormValue& value : kFormValues) {
        DDX_Text(pDX, value.controlId, this->*value.viewField);
        DDV_MinMaxInt(pDX, this->*value.viewField, value.field->minimum, value.field->maximum);
    }
}

void CWQDView::LoadFormFromDocument() {
    CopyFormFromDocument(*GetDocument());
    // False means from the fields to the controls; text typed but not yet read into the fields is
    // overwritten.
    UpdateData(false);
}

void CWQDView::CopyFormFromDocument(const CWQDDoc& doc) {
    for (const FormValue& value : kFormValues) {
        this->*value.viewField = static_cast<int>(value.field->Read(doc));
    }
}

void CWQDView::CopyFormToDocument(CWQDDoc& doc) const {
    for (const FormValue& value : kFormValues) {
        value.field->Write(doc, this->*value.viewField);
    }
}

bool CWQDView::FormValuesWithinLimits() {
    for (const FormValue& value : kFormValues) {
        if (const std::string message = value.field->Check(this->*value.viewField);
            !message.empty()) {
            AfxMessageBox(message, MB_OK | MB_ICONWARNING);
            FocusDlgItemSelectAll(value.controlId);
            return false;
        }
    }
    return true;
}

RunValues CWQDView::WindowRunValues() const {
    RunValues values = RunValuesOf(*GetDocument());
    for (const FormValue& value : kFormValues) {
        value.field->Write(values, this->*value.viewField);
    }
    return values;
}

bool CWQDView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    const bool locked = (Contains(kInstrumentCommands, nID) && AnyRunInProgress()) ||
                        (Contains(kRunSettingCommands, nID) && IsRunActive());
    if (!locked) {
        return CFormView::OnCmdMsg(nID, pCmdUI);
    }
    // Greyed, with its check mark kept; not carried out.
    if (pCmdUI) {
        CFormView::OnCmdMsg(nID, pCmdUI);
        pCmdUI->Enable(false);
    }
    return true;
}

void CWQDView::UpdateRunControls() {
    if (!GetPeer()) {
        return;
    }
    const bool editable = !IsRunActive();
    for (const FormValue& value : kFormValues) {
        if (IsDlgItemEnabled(value.controlId) != editable) {
            EnableDlgItem(value.controlId, editable);
        }
    }
    if (IsDlgItemEnabled(IDC_START) == AnyRunInProgress()) {
        EnableDlgItem(IDC_START, !AnyRunInProgress());
    }
}
