#pragma once
// Resource and control ids of the program's templates.

// Dialog templates
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_WQD_FORM = 101;
constexpr int IDD_CALIBRATION = 130;
constexpr int IDD_FREQ = 131;
constexpr int IDD_TIMING = 133;

// Icons
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_WQDTYPE = 129;

// Measurement form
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

// Setup dialogs
constexpr int IDC_SCALE = 1012;
constexpr int IDC_OFFSET = 1013;
constexpr int IDC_SAMPLE_RATE = 1014;
constexpr int IDC_ADC_TIME = 1016;
constexpr int IDC_INTEGRATION_GAIN = 1017;
constexpr int IDC_PREAMP_GAIN = 1018;
constexpr int IDC_LOCKED_TO_END_OF_PULSE = 1019;
