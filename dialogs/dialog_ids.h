#pragma once
// The ids of the setup dialogs: their templates and their controls.

// Dialog templates.
constexpr int IDD_CALIBRATION = 130;
constexpr int IDD_FREQ = 131;
constexpr int IDD_TIMING = 133;

// Controls.
constexpr int IDC_SCALE = 1012;
constexpr int IDC_OFFSET = 1013;
constexpr int IDC_SAMPLE_RATE = 1014;
constexpr int IDC_ADC_TIME = 1016;
constexpr int IDC_INTEGRATION_GAIN = 1017;
constexpr int IDC_PREAMP_GAIN = 1018;
constexpr int IDC_LOCKED_TO_END_OF_PULSE = 1019;
