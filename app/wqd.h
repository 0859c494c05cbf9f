#pragma once
// The application: start-up, the one document template (CWQDDoc in a
// CChildFrame with a CWQDView), the open documents, the recent-file list, and
// the application's commands New, Open, the recent files, About and Exit.

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/recent_file_list.h"
#include "app/shell.h"
#include "framework/cmdtarget.h"
#include "framework/observer_list.h"

class AltKeyGuard;
class CChildFrame;
class CDocTemplate;
class CDocument;
class CMainFrame;
class CRecoveryStore;
class IProfileStore;
class QtHost;

class CWQDApp : public CCmdTarget, public IApplicationShell {
public:
    // Opens the profile and installs the window system's services.
    CWQDApp();
    ~CWQDApp() override;
    CWQDApp(const CWQDApp&) = delete;
    CWQDApp& operator=(const CWQDApp&) = delete;

    // The start-up: the profile, the device, the template, the main window,
    // then a new document or the file named by the first argument after the
    // program's name (OpenCommandLineFile), and the maximised main window. False when the
    // program must end (a message said why). Then the offer to restore the
    // measurements a program that ended left unsaved (recovery files); when
    // recovery files cannot be kept, the window says so once, with the cause.
    bool InitInstance(const QStringList& arguments);

    QtHost& Host() const { return *m_host; }
    IProfileStore& Profile() const { return *m_profile; }
    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CDocTemplate& DocTemplate() const { return *m_docTemplate; }
    const CRecentFileList& RecentFiles() const override { return m_recentFiles; }
    // The recovery files of the documents: each is written after every
    // average and removed when its document is saved or closed.
    CRecoveryStore& Recovery() const { return *m_recovery; }
    std::vector<CDocument*> Documents() const override;
    bool RouteCommand(UINT id, CCmdUI* pCmdUI) override { return OnCmdMsg(id, pCmdUI); }

    // A new document in a new window, filled by fill (when given) before the
    // window shows it; null when it could not be created.
    CDocument* OpenNewDocument(const std::function<void(CDocument&)>& fill = {}) override;
    // The document of path in a new window, or the window of the document
    // when it is open already; null (after the framework's message) when the
    // file cannot be opened.
    CDocument* OpenDocumentFile(const std::string& path) override;
    // The file named on the command line: a settings file (.wqs) loads into
    // a new document, as Load settings does; any other file opens as a
    // document. Null (after a message) when that failed.
    CDocument* OpenCommandLineFile(const std::string& path);
    void NewWindow(CDocument& doc) override;

    bool SaveAllModified() override;
    void CloseAllDocuments() override;
    // Closes one window: the whole document, after asking to save it, when it
    // is the document's last window.
    void CloseFrame(CChildFrame& frame) override;

    // Commands.
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(UINT id);
    void OnAppAbout();
    // Measurement › Instrument…: the choice is taken at once, kept in the
    // profile and named in the status bar.
    void OnInstrument();
    void OnAppExit();
    void OnFileClose(CDocument& doc) override;

private:
    // The instrument at start: WQD_DEVICE when set (a bad value ends the
    // start), else the profile's choice, else the first FTDI bridge.
    bool SelectStartInstrument();
    void ShowInstrument();
    // True when no run measures into the documents of the frames (nor is
    // in progress at all, when everything closes): they may close now.
    // Otherwise asks "A measurement is in progress. Stop it and close?"; Yes
    // stops those runs, and closeAgain runs once no run is in progress, so
    // that the closing is asked for again without waiting here. False then,
    // and when the user keeps them running.
    bool StopRunsBeforeClosing(const std::vector<CChildFrame*>& frames, bool everything,
                               std::function<void()> closeAgain);
    // The start-up offer to resume the series that a program which ended
    // left unfinished.
    void OfferInterruptedSeries();
    // A window for doc, hidden until CChildFrame::InitialUpdate.
    CChildFrame* CreateFrame(CDocument& doc);
    // Takes doc among the open documents, listening for its saves.
    CDocument* AddDocument(std::unique_ptr<CDocument> doc);
    void CloseDocument(CDocument& doc);
    // doc was saved: its file joins the recent files, its recovery file goes.
    void DocumentSaved(const CDocument& doc);
    void AddToRecentFileList(const std::string& path);
    void OnUpdateRecentFile(CCmdUI* pCmdUI);

    std::unique_ptr<IProfileStore> m_profile;
    std::unique_ptr<QtHost> m_host;
    std::unique_ptr<CRecoveryStore> m_recovery;
    std::unique_ptr<CDocTemplate> m_docTemplate;
    struct OpenDocument {
        std::unique_ptr<CDocument> doc;
        Subscription listening;  // to its saves
    };
    std::vector<OpenDocument> m_documents;
    CRecentFileList m_recentFiles;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<AltKeyGuard> m_altKeyGuard;  // Alt+letter never types into a field
};
