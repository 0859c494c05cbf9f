#pragma once
// A modal open or save file dialog, shown through the host.

#include <string>

#include "framework/host.h"

class CFileDialog {
public:
    // defaultExt may be given with or without its leading point (".wqs").
    CFileDialog(bool bOpenFileDialog, const char* defaultExt = nullptr,
                const char* fileName = nullptr, UINT flags = 0, const char* filter = nullptr);

    // IDOK with a chosen path, or IDCANCEL.
    int DoModal();
    const std::string& GetPathName() const { return m_path; }
    const FileDialogRequest& Request() const { return m_request; }
    // The format follows the name's extension (FileDialogRequest).
    void ExtensionOfChosenFilter() { m_request.extensionOfChosenFilter = true; }

private:
    FileDialogRequest m_request;
    std::string m_path;
};
