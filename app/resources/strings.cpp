/*
 * Keeps the string table in a map from number to text and answers lookups in it. FindString owns
 * the one copy of the map; LoadResString turns its result into a string, and CommandPrompt and
 * CommandTooltip cut that string at the line feed. A number that is not in the table passes
 * through all of them without an error, as null or as an empty string.
 */
#include "app/resources/strings.h"

#include <map>

#include "app/resources/command_ids.h"

namespace {

// A map holds one text per number, so two entries with the same number would leave only one of
// them. The numbers come from several headers, which makes this worth checking when an entry is
// added.
std::map<UINT, std::string> BuildTable() {
    // Commands have a prompt, a line feed and a tooltip. Titles and indicators such as CAP have no
    // line feed, so CommandPrompt gives them whole and CommandTooltip gives nothing.
    std::map<UINT, std::string> table{
        {IDS_MAINFRAME_TITLE, "WQD"},
        {IDR_WQDTYPE_DOCSTRING, kWqdDocString},
        {ID_EXPORT_DATA, "Export data into text file"},
        {AFX_IDS_APP_TITLE, "WQD"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},

        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_CLOSE, "Close the active document\nClose"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
        {ID_EDIT_CLEAR, "Erase the selection\nErase"},
        {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_FIND, "Find the specified text\nFind"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
        {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
        {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
        {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
        {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
        {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
        {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
        {ID_APP_ABOUT, "Display program information and version number\nAbout"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
        {ID_FILE_PRINT, "Print the chart of the active window\nPrint"},
        {ID_FILE_PRINT_PREVIEW, "Show the printout of the chart\nPrint Preview"},
        {ID_FILE_EXPORT_PICTURE, "Save the chart as a PNG, SVG or PDF picture\nExport picture"},
        {ID_FILE_PROPERTIES,
         "Show how, when and on what the document was measured; edit its sample and notes\n"
         "Properties"},
        {ID_FILE_BROWSE_FOLDER,
         "List the documents of a folder, find, preview, open and compare them\nBrowse folder"},
        {ID_EDIT_COPY_PICTURE, "Copy the chart to the Clipboard as a picture\nCopy picture"},
        {ID_VIEW_RESET_ZOOM, "Show the whole data again\nReset zoom"},
        {ID_INSTRUMENT,
         "Choose the instrument: an FTDI bridge, a serial device or the simulated "
         "instrument\nInstrument"},
        {ID_MEASUREMENT_SERIES,
         "Plan, run, stop and resume a series of measurements with a summary\nSeries"},
        {ID_MEASUREMENT_PRECISE,
         "Choose the figure the window's runs follow and end a run once it is known well "
         "enough\nStop when precise"},
        {ID_MEASUREMENT_STOP, "Stop the measurement, keeping the completed averages\nStop"},
        {IDC_START, "Start a run with the values of the form\nStart"},
        {ID_ANALYSIS_FIT,
         "Fit a sum of exponentials to the running average of the active window\nFit "
         "exponentials"},
        {ID_WINDOW_COMPARE, "Overlay the running averages of several documents\nCompare documents"},
        {ID_VIEW_TIME_LABELS, "Label the log time axis with times on whole decades\nTime labels"},

        {ID_INDICATOR_EXT, "EXT"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
        {ID_INDICATOR_OVR, "OVR"},
        {ID_INDICATOR_REC, "REC"},
    };
    // Both ends are included, so the sixteen numbers 57616 to 57631 get the same prompt, although
    // kRecentFileCount is 4. The text has no line feed and therefore no tooltip.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id) {
        table[id] = "Open this document";
    }
    return table;
}

}  // namespace

// The pointer leads into the static map, which is not changed after it is built, so it stays valid
// and must not be deleted.
const std::string* FindString(UINT id) {
    static const std::map<UINT, std::string> kTable = BuildTable();
    auto it = kTable.find(id);
    return it == kTable.end() ? nullptr : &it->second;
}

// Returns a copy. An empty result does not tell a missing entry from an empty one; FindString
// does.
std::string LoadResString(UINT id) {
    const std::string* text = FindString(id);
    return text ? *text : std::string();
}

std::string CommandPrompt(UINT id) {
    std::string text = LoadResString(id);
    // Without a line feed find gives npos, and substr then takes the whole string. For
    // ID_FILE_OPEN the result is "Open an existing document".
    return text.substr(0, text.find('\n'));
}

std::string CommandTooltip(UINT id) {
    std::string text = LoadResString(id);
    auto feed = text.find('\n');
    // The test for npos is needed: npos + 1 wraps round to 0, and substr(0) would return the whole
    // prompt as the tooltip. For ID_FILE_OPEN the result is "Open".
    return feed == std::string::npos ? std::string() : text.substr(feed + 1);
}
