#pragma once
// How the shell's three parts meet without knowing each other's classes. A
// measurement window (CChildFrame) asks the window that holds it through
// IFrameHost; the main window (CMainFrame) asks the application through
// IApplicationShell. The application knows both by class, and the main
// window, which makes the measurement windows, knows them.

#include <functional>
#include <string>
#include <vector>

#include "framework/types.h"

class CChildFrame;
class CCmdUI;
class CDocument;
class CRecentFileList;
class CView;

class IFrameHost {
public:
    virtual ~IFrameHost() = default;

    // Runs something the user asked for in a window (closing it) the way
    // commands run; ignored while a command runs.
    virtual void RunCommand(const std::function<void()>& command) = 0;
    // Runs the command of a view's control (the Start button).
    virtual void DispatchControl(CView& view, int id) = 0;
    virtual void ActivateFrame(CChildFrame& frame) = 0;
    // After a window went: the newest remaining window becomes active.
    virtual void ActivateNextFrame() = 0;
    // Close: the document's windows, after asking to save it.
    virtual void CloseDocument(CDocument& doc) = 0;
    // The user closes one window: the whole document when it is its last.
    virtual void CloseFrame(CChildFrame& frame) = 0;
};

class IApplicationShell {
public:
    virtual ~IApplicationShell() = default;

    // The application's own commands (New, Open, the recent files, About,
    // Instrument, Exit); false when it has none of that id.
    virtual bool RouteCommand(UINT id, CCmdUI* pCmdUI) = 0;
    // The open documents, oldest first.
    virtual std::vector<CDocument*> Documents() const = 0;
    // A new document, filled by fill before its window opens; the document
    // opened from path (or the one already open). Null when that failed.
    virtual CDocument* OpenNewDocument(const std::function<void(CDocument&)>& fill = {}) = 0;
    virtual CDocument* OpenDocumentFile(const std::string& path) = 0;
    virtual const CRecentFileList& RecentFiles() const = 0;
    // Another window on doc.
    virtual void NewWindow(CDocument& doc) = 0;
    // Asks to stop the runs going on, then to save each modified document;
    // false when the user cancelled or a save failed.
    virtual bool SaveAllModified() = 0;
    // Closes every document without asking.
    virtual void CloseAllDocuments() = 0;
    virtual void OnFileClose(CDocument& doc) = 0;
    virtual void CloseFrame(CChildFrame& frame) = 0;
};
