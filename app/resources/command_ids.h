#pragma once
// Command numbers of the menus, the toolbar and the accelerators, and the
// string table's ids for the shell. The document's and the view's own
// commands are declared with their handlers (record/record_ids.h,
// view/form_ids.h) and gathered here.

#include "framework/framework_commands.h"
#include "framework/types.h"
#include "record/record_ids.h"
#include "view/form_ids.h"

constexpr UINT ID_SEPARATOR = 0;

// Measurement › Instrument…: the instrument the program talks to, and the
// status bar pane that names it.
constexpr UINT ID_INSTRUMENT = 32810;
constexpr UINT ID_INDICATOR_INSTRUMENT = 32811;

// File (New to Save As come with the framework)
constexpr UINT ID_FILE_PRINT = 57607;
// The chart of the active window as a picture: a file, the clipboard, a preview of its printout.
constexpr UINT ID_FILE_EXPORT_PICTURE = 32820;
constexpr UINT ID_EDIT_COPY_PICTURE = 32821;
constexpr UINT ID_FILE_PRINT_PREVIEW = 32822;
// The measurement details of the active document; the documents of a folder.
constexpr UINT ID_FILE_PROPERTIES = 32840;
constexpr UINT ID_FILE_BROWSE_FOLDER = 32841;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_FILE_MRU_LAST = 57631;  // the string table's last recent-file entry

// Edit (ID_EDIT_COPY comes with the document)
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_CLEAR_ALL = 57633;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_FIND = 57636;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_REPEAT = 57640;
constexpr UINT ID_EDIT_REPLACE = 57641;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;

// Measurement › Series…: a series of runs planned, measured, stopped, resumed
// and summarised in a window of its own.
constexpr UINT ID_MEASUREMENT_SERIES = 32832;
// Measurement › Stop when precise…: the figure a window's runs follow and
// the target that ends them.
constexpr UINT ID_MEASUREMENT_PRECISE = 32833;

// Analysis: the exponential fit of the active window's running average.
constexpr UINT ID_ANALYSIS_FIT = 32830;

// Window
constexpr UINT ID_WINDOW_NEW = 57648;
constexpr UINT ID_WINDOW_ARRANGE = 57649;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_WINDOW_TILE_VERT = 57652;
constexpr UINT ID_WINDOW_SPLIT = 57653;
// The overlay of several documents' running averages.
constexpr UINT ID_WINDOW_COMPARE = 32831;

// Application
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;

// View
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// Status bar indicators
constexpr UINT ID_INDICATOR_EXT = 59136;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
constexpr UINT ID_INDICATOR_OVR = 59140;
constexpr UINT ID_INDICATOR_REC = 59141;

// Strings
constexpr UINT IDS_MAINFRAME_TITLE = 128;  // main window title
constexpr UINT AFX_IDS_APP_TITLE = 57344;  // application title: profile, message box caption
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;

// Menus, accelerators and toolbar
constexpr int IDR_MAINFRAME_MENU = 128;  // shown while no measurement window is open
constexpr int IDR_WQDTYPE_MENU = 129;    // shown while a measurement window is active
constexpr int IDR_MAINFRAME_ACCEL = 128;
constexpr int IDR_MAINFRAME_TOOLBAR = 128;

// How many recent files the File menu lists.
constexpr int kRecentFileCount = 4;
