#pragma once
// The measurement document's resources: the command numbers it handles and
// the document string of its template.

#include "framework/types.h"

constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EXPORT_DATA = 32771;
constexpr UINT ID_CALIBRATION_COEFFICIENTS = 32772;
constexpr UINT ID_SAVE_SETTINGS = 32773;
constexpr UINT ID_LOAD_SETTINGS = 32774;

// The start-up offer of several unsaved measurements: its template, made for
// the files found, the check box of the first file (the others listed
// follow), and the one of the files beyond those listed.
constexpr int IDD_RECOVERY_OFFER = 134;
constexpr int IDC_RECOVERY_FIRST_FILE = 1100;
constexpr int IDC_RECOVERY_MORE = 1099;

// Document string 129: window title (empty), document name, new-file name,
// filter name, filter extension, file type id and name.
constexpr const char* kWqdDocString =
    "\nWQD\nWQD\nWQD files (*.wqd)\n.wqd\nWQD.Document\nWQD.Document";
constexpr int IDR_WQDTYPE_DOCSTRING = 129;
