#pragma once
// The ids of the measurement form view: its dialog template, its controls,
// the menu and toolbar commands it handles (the Start button is control
// IDC_START, 1002) and its status bar panes, with the run's panes
// (acquisition/run_panes.h).

#include "acquisition/run_panes.h"
#include "framework/types.h"

// Dialog template of the form.
constexpr int IDD_WQD_FORM = 101;

// Controls of the form.
constexpr int IDC_ACTINIC_AMPLITUDE = 1000;
constexpr int IDC_ACTINIC_DURATION = 1001;
constexpr int IDC_START = 1002;
constexpr int IDC_PROBE_AMPLITUDE = 1003;
constexpr int IDC_PROBE_DURATION = 1004;
constexpr int IDC_PULSES = 1005;
constexpr int IDC_SEPARATION_MIN = 1006;
constexpr int IDC_AVERAGES = 1007;
constexpr int IDC_SEPARATION_MAX = 1008;
constexpr int IDC_REPETITION = 1009;

// Commands of the Measurement menu and the toolbar.
constexpr UINT ID_MODE_NORMAL = 32775;
constexpr UINT ID_MODE_BACKGROUND = 32776;
constexpr UINT ID_MODE_SCOPE_PREAMP = 32777;
constexpr UINT ID_MODE_SCOPE_INTEGRATOR = 32778;
constexpr UINT ID_SCOPE_SAMPLE_RATE = 32779;
constexpr UINT ID_TIMING_SETUP = 32780;
constexpr UINT ID_CALIBRATE_OFFSET = 32785;
constexpr UINT ID_EXT_TRIGGER = 32794;
constexpr UINT ID_TRIGGER_RISING = 32795;
constexpr UINT ID_TRIGGER_FALLING = 32796;
constexpr UINT ID_PULSE_HEIGHT = 32800;
// Ends the window's run or offset calibration (menu, toolbar, Esc).
constexpr UINT ID_MEASUREMENT_STOP = 32801;

// Commands of the View menu for the chart of a window.
constexpr UINT ID_VIEW_RESET_ZOOM = 32823;
constexpr UINT ID_VIEW_TIME_LABELS = 32824;
// The status bar pane that shows the readout of the chart under the pointer.
constexpr UINT ID_INDICATOR_READOUT = 32825;
// The status bar's message pane ("Ready" when idle).
constexpr UINT ID_INDICATOR_MESSAGE = 0;
