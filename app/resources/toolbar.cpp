/*
 * Describes the main toolbar as a list of command numbers with image names and hands it out by id.
 * The buttons carry the same numbers as entries of the measurement window's menu, so a button and
 * its menu entry reach the same handler. The list order is the order on the bar.
 */
#include "app/resources/toolbar.h"

#include "app/resources/command_ids.h"

const ToolbarResource* FindToolbar(int id) {
    // Has to stand before kMainFrame: local statics are initialised in the order they are reached,
    // and the list below copies this entry at each gap.
    static const ToolbarButton kSeparator{ID_SEPARATOR, ""};
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // pointer. Regrouping buttons means moving the separators as well, as nothing else marks a
    // group.
    static const ToolbarResource kMainFrame{IDR_MAINFRAME_TOOLBAR,
                                            16,
                                            15,
                                            {
                                                {ID_FILE_NEW, "new"},
                                                {ID_FILE_OPEN, "open"},
                                                {ID_FILE_SAVE, "save"},
                                                kSeparator,
                                                {ID_EDIT_CUT, "cut"},
                                                {ID_EDIT_COPY, "copy"},
                                                {ID_EDIT_PASTE, "paste"},
                                                kSeparator,
                                                {ID_FILE_PRINT, "print"},
                                                {ID_APP_ABOUT, "about"},
                                                kSeparator,
                                                {ID_CALIBRATION_COEFFICIENTS, "calibration"},
                                                {ID_TIMING_SETUP, "timing"},
                                                {ID_SCOPE_SAMPLE_RATE, "sample_rate"},
                                                kSeparator,
                                                {ID_MODE_NORMAL, "mode_normal"},
                                                {ID_MODE_BACKGROUND, "mode_background"},
                                                {ID_MODE_SCOPE_PREAMP, "scope_preamp"},
                                                {ID_MODE_SCOPE_INTEGRATOR, "scope_integrator"},
                                                {ID_PULSE_HEIGHT, "pulse_height"},
                                                kSeparator,
                                                {ID_CALIBRATE_OFFSET, "calibrate_offset"},
                                                {ID_MEASUREMENT_STOP, "stop"},
                                                kSeparator,
                                                {ID_EXT_TRIGGER, "ext_trigger"},
                                                {ID_TRIGGER_RISING, "rising_edge"},
                                                {ID_TRIGGER_FALLING, "falling_edge"},
                                            }};
    // Any id other than IDR_MAINFRAME_TOOLBAR gives null, so callers have to test the result.
    return id == kMainFrame.id ? &kMainFrame : nullptr;
}
