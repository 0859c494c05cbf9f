/*
 * Describes five dialogs as plain data: each builder returns one template by value, with its id,
 * caption, size, font and a list of controls. WqdDialogTemplates() gathers them once and returns
 * the same vector on every call; CWQDApp::InitInstance() hands its address to the framework before
 * the main window is created. The control ids tie the entries to the code that works with the
 * controls, whereas labels and group boxes share IDC_STATIC and can't be told apart by id.
 */
#include "app/resources/dialog_templates.h"

#include "app/resources/resource_ids.h"
#include "framework/host.h"

namespace {

using K = ControlKind;

// The icon's text "128" is the number of IDR_MAINFRAME written as a literal, so renumbering that
// constant would not change it here.
DialogTemplate AboutBox() {
    return {IDD_ABOUTBOX,
            "About WQD",
            235,
            55,
            "MS Shell Dlg",
            8,
            false,
            {
                {K::Icon, IDC_STATIC, "128", 11, 17, 20, 20},
                {K::Label, IDC_STATIC, "WQD Version 1.0", 40, 10, 119, 8},
                {K::Label, IDC_STATIC, "Pulsed-light measurement control", 40, 25, 119, 8},
                {K::DefPushButton, IDOK, "OK", 178, 7, 50, 16},
            }};
}

// Controls in tab order: 1000, 1001, Start, 1003, 1004, 1005, 1006, 1007, 1008,
// 1009; labels and group boxes beside the control they name.
DialogTemplate MeasurementForm() {
    // The list follows the tab order, not the screen: Start comes third but sits on top at y 6,
    // and the Averages edit (y 282) comes between Minimum (y 222) and Maximum (y 252). Sorting the
    // entries by position would change how the focus moves. The group boxes stack without gaps, 24
    // + 72 = 96, 96 + 72 = 168, 168 + 102 = 270, so a taller box means moving everything below it.
    return {IDD_WQD_FORM,
            "",
            512,
            338,
            "MS Shell Dlg",
            8,
            true,
            {
                {K::GroupBox, IDC_STATIC, "Actinic flash", 6, 24, 60, 72},
                {K::Label, IDC_STATIC, "Amplitude [mA]", 12, 36, 48, 8},
                {K::Edit, IDC_ACTINIC_AMPLITUDE, "", 12, 48, 48, 14},
                {K::Label, IDC_STATIC, "Duration [us]", 12, 66, 48, 8},
                {K::Edit, IDC_ACTINIC_DURATION, "", 12, 78, 48, 14},
                {K::PushButton, IDC_START, "Start", 11, 6, 50, 14},
                {K::GroupBox, IDC_STATIC, "Probing flashes", 6, 96, 60, 72},
                {K::Label, IDC_STATIC, "Amplitude [mA]", 12, 108, 48, 8},
                {K::Edit, IDC_PROBE_AMPLITUDE, "", 12, 120, 48, 14},
                {K::Label, IDC_STATIC, "Duration [us]", 12, 138, 48, 8},
                {K::Edit, IDC_PROBE_DURATION, "", 12, 150, 48, 14},
                {K::GroupBox, IDC_STATIC, "Sequence", 6, 168, 60, 102},
                {K::Label, IDC_STATIC, "Samples", 12, 180, 48, 8},
                {K::Edit, IDC_PULSES, "", 12, 192, 48, 14},
                {K::Label, IDC_STATIC, "Minimum [us]", 12, 210, 48, 8},
                {K::Edit, IDC_SEPARATION_MIN, "", 12, 222, 48, 14},
                {K::GroupBox, IDC_STATIC, "Averages", 6, 270, 60, 60},
                {K::Edit, IDC_AVERAGES, "", 12, 282, 48, 14},
                {K::Label, IDC_STATIC, "Maximum [us]", 12, 240, 48, 8},
                {K::Edit, IDC_SEPARATION_MAX, "", 12, 252, 48, 14},
                {K::Label, IDC_STATIC, "Period [s]", 12, 300, 48, 8},
                {K::Edit, IDC_REPETITION, "", 12, 311, 48, 14},
            }};
}

DialogTemplate CalibrationDialog() {
    return {IDD_CALIBRATION,
            "Calibration coefficients",
            142,
            78,
            "MS Shell Dlg",
            8,
            false,
            {
                {K::Label, IDC_STATIC, "Scale", 18, 12, 18, 8},
                {K::Edit, IDC_SCALE, "", 48, 12, 78, 14},
                {K::Label, IDC_STATIC, "Offset", 18, 30, 22, 8},
                {K::Edit, IDC_OFFSET, "", 48, 30, 78, 14},
                {K::DefPushButton, IDOK, "OK", 12, 54, 50, 14},
                {K::PushButton, IDCANCEL, "Cancel", 78, 54, 50, 14},
            }};
}

// The position in the list stands for the rate: index 0 is 800 kHz, and each step halves the rate
// and doubles the interval, from 1.25 us to 10 us. In Windows dialog templates a drop-down's
// height includes its opened list, which is why 24 + 72 = 96 may exceed the dialog's height of 54.
DialogTemplate FreqDialog() {
    return {IDD_FREQ,
            "Set sampling rate",
            186,
            54,
            "MS Shell Dlg",
            8,
            false,
            {
                {K::GroupBox, IDC_STATIC, "Scope mode sample rate", 6, 6, 102, 42},
                {K::DropDownList,
                 IDC_SAMPLE_RATE,
                 "",
                 18,
                 24,
                 78,
                 72,
                 {"800kHz (1.25us)", "400kHz (2.5us)", "200kHz (5us)", "100kHz (10us)"}},
                {K::DefPushButton, IDOK, "OK", 120, 12, 50, 14},
                {K::PushButton, IDCANCEL, "Cancel", 120, 30, 50, 14},
            }};
}

// Both gain lists hold 1x at index 0 and 10x at index 1, so reordering one of them changes what a
// stored index means.
DialogTemplate TimingDialog() {
    return {IDD_TIMING,
            "Timing and gain setup",
            184,
            126,
            "MS Shell Dlg",
            8,
            false,
            {
                {K::GroupBox, IDC_STATIC, "Integration gain", 6, 0, 114, 36},
                {K::DropDownList, IDC_INTEGRATION_GAIN, "", 12, 13, 96, 47, {"1x", "10x"}},
                {K::GroupBox, IDC_STATIC, "Photodiode preamplifier gain", 6, 36, 114, 36},
                {K::DropDownList, IDC_PREAMP_GAIN, "", 12, 49, 96, 47, {"1x", "10x"}},
                {K::GroupBox, IDC_STATIC, "A/D sample time", 6, 72, 114, 48},
                {K::CheckBox, IDC_LOCKED_TO_END_OF_PULSE, "Locked to end of pulse", 12, 84, 88, 10},
                {K::Edit, IDC_ADC_TIME, "", 12, 102, 84, 14},
                {K::Label, IDC_STATIC, "us", 102, 103, 8, 8},
                {K::DefPushButton, IDOK, "OK", 129, 7, 50, 14},
                {K::PushButton, IDCANCEL, "Cancel", 129, 24, 50, 14},
            }};
}

}  // namespace

const std::vector<DialogTemplate>& WqdDialogTemplates() {
    // Built on the first call and kept until the program ends, so the address passed to
    // SetDialogTemplates() stays valid. A new builder has to be added to this list too, or its
    // dialog is not found.
    static const std::vector<DialogTemplate> templates = {
        AboutBox(), MeasurementForm(), CalibrationDialog(), FreqDialog(), TimingDialog(),
    };
    return templates;
}
