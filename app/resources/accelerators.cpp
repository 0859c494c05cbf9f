/*
 * Holds the accelerator table that links keys and their modifiers to command ids, and finds it by
 * its own id. The table is built on the first call and lives until the program ends, so the
 * pointer stays valid and must not be deleted. Some commands have two keys: Ctrl+Z and
 * Alt+Backspace both give ID_EDIT_UNDO.
 */
#include "app/resources/accelerators.h"

#include "app/resources/command_ids.h"

const AcceleratorTable* FindAccelerators(int id) {
    // Ctrl+C and Ctrl+Shift+C share the key 'C' and differ only in their flags, so a key alone
    // does not identify an entry.
    static const AcceleratorTable kMainFrame{IDR_MAINFRAME_ACCEL,
                                             {
                                                 {FCONTROL, 'N', ID_FILE_NEW},
                                                 {FCONTROL, 'O', ID_FILE_OPEN},
                                                 {FCONTROL, 'S', ID_FILE_SAVE},
                                                 {FCONTROL, 'Z', ID_EDIT_UNDO},
                                                 {FCONTROL, 'X', ID_EDIT_CUT},
                                                 {FCONTROL, 'C', ID_EDIT_COPY},
                                                 {FCONTROL, 'V', ID_EDIT_PASTE},
                                                 {FALT, VK_BACK, ID_EDIT_UNDO},
                                                 {FSHIFT, VK_DELETE, ID_EDIT_CUT},
                                                 {FCONTROL, VK_INSERT, ID_EDIT_COPY},
                                                 {FSHIFT, VK_INSERT, ID_EDIT_PASTE},
                                                 {0, VK_F6, ID_NEXT_PANE},
                                                 {FSHIFT, VK_F6, ID_PREV_PANE},
                                                 {FCONTROL, 'P', ID_FILE_PRINT},
                                                 {FCONTROL | FSHIFT, 'C', ID_EDIT_COPY_PICTURE},
                                                 {0, VK_HOME, ID_VIEW_RESET_ZOOM},
                                                 {0, VK_ESCAPE, ID_MEASUREMENT_STOP},
                                                 {0, VK_F5, IDC_START},
                                             }};
    // Any other id gives null, which callers must expect.
    return id == kMainFrame.id ? &kMainFrame : nullptr;
}
