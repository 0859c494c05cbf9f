/*
 * Builds the program's two menu bars as nested MenuItem values and hands them out by id. Small
 * helpers return the items and popups that both bars share, so a change in a helper shows in both.
 * MainFrameMenu and DocumentMenu put these together with their own entries, and the order in the
 * lists is the order in the menu. FindMenu builds both resources on its first call and keeps them,
 * so its callers share one read-only copy.
 */
#include "app/resources/menus.h"

#include "app/resources/command_ids.h"

namespace {

// A default item has an empty text and an empty popup, which is just what MenuItem::IsSeparator
// tests. Its id stays 0.
MenuItem Separator() {
    return {};
}

// The third value sets grayed, so the entry starts out disabled. It carries the first number of
// the recent-file range, which runs from 57616 to 57631.
MenuItem RecentFilePlaceholder() {
    return {"Recent File", ID_FILE_MRU_FILE1, true};
}

// Both File menus take the item from here, so its text and command number cannot drift apart
// between them.
MenuItem BrowseFolderItem() {
    return {"&Browse folder...", ID_FILE_BROWSE_FOLDER};
}

// The popup list is the fourth member of MenuItem, so the id 0 and the grayed flag before it must
// be written out. A popup has no command of its own; IsPopup knows it by its list not being empty.
MenuItem ViewPopup() {
    return {"&View",
            0,
            false,
            {
                {"&Toolbar", ID_VIEW_TOOLBAR},
                {"&Status Bar", ID_VIEW_STATUS_BAR},
            }};
}

// The View menu of a measurement window: the bars, then its chart.
MenuItem DocumentViewPopup() {
    // ViewPopup returns a new item on each call, so what is appended here does not reach the View
    // menu of the main frame.
    MenuItem popup = ViewPopup();
    popup.popup.push_back(Separator());
    // The part after the tab is only text. The key itself stands in the accelerator table, so the
    // two have to be changed together.
    popup.popup.push_back({"&Reset zoom\tHome", ID_VIEW_RESET_ZOOM});
    popup.popup.push_back({"Time &labels", ID_VIEW_TIME_LABELS});
    return popup;
}

// The inner braces make a list of one item; the popup needs that list even for a single entry.
MenuItem HelpPopup() {
    return {"&Help", 0, false, {{"&About WQD...", ID_APP_ABOUT}}};
}

// The bar for id 128. It offers no Save, Export or Print, which need a document, and both View and
// Help come from the shared helpers.
MenuResource MainFrameMenu() {
    return {IDR_MAINFRAME_MENU,
            {
                {"&File",
                 0,
                 false,
                 {
                     {"&New\tCtrl+N", ID_FILE_NEW},
                     {"&Open...\tCtrl+O", ID_FILE_OPEN},
                     Separator(),
                     BrowseFolderItem(),
                     Separator(),
                     RecentFilePlaceholder(),
                     Separator(),
                     {"&Close", ID_FILE_CLOSE},
                     {"E&xit", ID_APP_EXIT},
                 }},
                ViewPopup(),
                HelpPopup(),
            }};
}

// The menus of a measurement window. The first items of each menu, in the
// first menus, are the program's original ones in their original places;
// what came later follows them in groups of its own (in File: before the
// recent files, Exit last), and later menus sit between View and Window.
MenuResource DocumentMenu() {
    // The letter after each ampersand is used once within its popup, and once along the bar. In
    // Measurement, for example, S belongs to Stop, so Start takes t, Save settings v and Series e.
    // A new item needs a letter that is still free.
    return {IDR_WQDTYPE_MENU,
            {
                {"&File",
                 0,
                 false,
                 {
                     {"&New\tCtrl+N", ID_FILE_NEW},
                     {"&Open...\tCtrl+O", ID_FILE_OPEN},
                     {"&Close", ID_FILE_CLOSE},
                     {"&Save\tCtrl+S", ID_FILE_SAVE},
                     {"Save &As...", ID_FILE_SAVE_AS},
                     Separator(),
                     {"Export &data", ID_EXPORT_DATA},
                     {"Export p&icture...", ID_FILE_EXPORT_PICTURE},
                     Separator(),
                     {"&Print...\tCtrl+P", ID_FILE_PRINT},
                     {"Print Pre&view", ID_FILE_PRINT_PREVIEW},
                     Separator(),
                     {"P&roperties...", ID_FILE_PROPERTIES},
                     Separator(),
                     BrowseFolderItem(),
                     Separator(),
                     RecentFilePlaceholder(),
                     Separator(),
                     {"E&xit", ID_APP_EXIT},
                 }},
                {"&Measurement",
                 0,
                 false,
                 {
                     {"Set &calibration coefficients", ID_CALIBRATION_COEFFICIENTS},
                     {"Sample time and integrator &gain settings", ID_TIMING_SETUP},
                     {"Set scope mode sample &rate", ID_SCOPE_SAMPLE_RATE},
                     Separator(),
                     {"Sa&ve settings", ID_SAVE_SETTINGS},
                     {"&Load settings", ID_LOAD_SETTINGS},
                     Separator(),
                     {"&Normal mode", ID_MODE_NORMAL},
                     {"&Background compensation", ID_MODE_BACKGROUND},
                     {"Scope: &photodiode preamp", ID_MODE_SCOPE_PREAMP},
                     {"Scope: integrator o&utput", ID_MODE_SCOPE_INTEGRATOR},
                     Separator(),
                     {"Pulse &height measurement mode", ID_PULSE_HEIGHT},
                     Separator(),
                     {"Calibrate &offset", ID_CALIBRATE_OFFSET},
                     Separator(),
                     {"E&xternal trigger", ID_EXT_TRIGGER},
                     {"Rising e&dge triggering", ID_TRIGGER_RISING},
                     {"&Falling edge triggering", ID_TRIGGER_FALLING},
                     Separator(),
                     {"S&tart\tF5", IDC_START},
                     {"&Stop\tEsc", ID_MEASUREMENT_STOP},
                     Separator(),
                     {"&Instrument...", ID_INSTRUMENT},
                     Separator(),
                     {"S&eries...", ID_MEASUREMENT_SERIES},
                     Separator(),
                     {"Stop &when precise...", ID_MEASUREMENT_PRECISE},
                 }},
                {"&Edit",
                 0,
                 false,
                 {
                     {"&Undo\tCtrl+Z", ID_EDIT_UNDO},
                     Separator(),
                     {"Cu&t\tCtrl+X", ID_EDIT_CUT},
                     {"&Copy\tCtrl+C", ID_EDIT_COPY},
                     {"&Paste\tCtrl+V", ID_EDIT_PASTE},
                     Separator(),
                     {"Copy p&icture\tCtrl+Shift+C", ID_EDIT_COPY_PICTURE},
                 }},
                DocumentViewPopup(),
                {"&Analysis", 0, false, {{"&Fit exponentials...", ID_ANALYSIS_FIT}}},
                {"&Window",
                 0,
                 false,
                 {
                     {"&New Window", ID_WINDOW_NEW},
                     {"&Cascade", ID_WINDOW_CASCADE},
                     {"&Tile", ID_WINDOW_TILE_HORZ},
                     {"&Arrange Icons", ID_WINDOW_ARRANGE},
                     Separator(),
                     {"Com&pare...", ID_WINDOW_COMPARE},
                 }},
                HelpPopup(),
            }};
}

}  // namespace

// Compares the ids one by one, which is enough for two menus. The pointer returned leads into the
// static array and must not be deleted.
const MenuResource* FindMenu(int id) {
    // Built once, on the first call. The array never changes or moves afterwards, so a pointer to
    // an element stays good until the program ends.
    static const MenuResource kMenus[] = {MainFrameMenu(), DocumentMenu()};
    for (const MenuResource& menu : kMenus) {
        if (menu.id == id) {
            return &menu;
        }
    }
    // An id other than 128 and 129 ends here, so a caller has to test the result before using it.
    return nullptr;
}
