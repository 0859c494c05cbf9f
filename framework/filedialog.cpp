/*
 * Collects the dialog's settings into a request, passes it to the current host and keeps the path
 * chosen.
 */
#include "framework/filedialog.h"

CFileDialog::CFileDialog(bool bOpenFileDialog, const char* defaultExt, const char* fileName,
                         UINT flags, const char* filter) {
    m_request.bOpenFileDialog = bOpenFileDialog;
    if (defaultExt) {
        // Both ".wqs" and "wqs" are stored as "wqs".
        m_request.defaultExt = defaultExt[0] == '.' ? defaultExt + 1 : defaultExt;
    }
    if (fileName) {
        m_request.fileName = fileName;
    }
    m_request.flags = flags;
    if (filter) {
        m_request.filter = filter;
    }
}

int CFileDialog::DoModal() {
    auto path = AfxHost().RunFileDialog(m_request);
    if (!path) {
        // Cancelling leaves the path from an earlier run in place.
        return IDCANCEL;
    }
    m_path = *path;
    return IDOK;
}
