/*
 * Runs the application: it owns the open documents, the main window, the profile and the recovery
 * store, and maps the application's commands to its handlers. InitInstance selects the instrument,
 * builds the document template and the main window, opens a first document and then offers what
 * earlier sessions left behind. A document gets its frame before it is loaded and joins
 * m_documents only once loading succeeded. Closing by the user goes through StopRunsBeforeClosing,
 * which puts the close off until the runs have ended, and then through the question about saving;
 * CloseDocument itself asks nothing.
 */
#include "app/wqd.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <algorithm>

#include "acquisition/document_run.h"
#include "app/aboutdlg.h"
#include "app/alt_key_guard.h"
#include "app/childfrm.h"
#include "app/instrument_dialog.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/resources/dialog_templates.h"
#include "app/resources/resource_ids.h"
#include "app/resources/strings.h"
#include "app/series/series_window.h"
#include "device/bridge_selection.h"
#include "framework/doctemplate.h"
#include "framework/file.h"
#include "framework/filedialog.h"
#include "framework/log.h"
#include "framework/qt/qt_host.h"
#include "framework/qt/settings_profile.h"
#include "framework/qt/template_window_peer.h"
#include "record/recovery_offer.h"
#include "record/recovery_store.h"
#include "record/wqddoc.h"
#include "series/interrupted_series.h"
#include "series/series_preparation.h"
#include "view/wqdview.h"

namespace {

constexpr const char* kMsgRunInProgress = "A measurement is in progress. Stop it and close?";

// Where the profile keeps the instrument chosen in Measurement › Instrument….
constexpr const char* kInstrumentSection = "Instrument";
constexpr const char* kInstrumentEntry = "Device";
constexpr const char* kFirstBridge = "ftdi";

QIcon ApplicationIcon() {
    return QIcon(QStringLiteral(":/icons/wqd.svg"));
}

// Paths are kept absolute, so that the recent files and saving do not
// depend on the folder the program was started in.
std::string AbsolutePath(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

bool IsSameFile(const std::string& a, const std::string& b) {
    QString canonicalA = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist. Without this test two such
    // paths, or a document without a path and a missing file, would count as the same file.
    return !canonicalA.isEmpty() &&
           canonicalA == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

}  // namespace

// The icons are compiled into the shell's library, which must register them.
static void InitShellResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside
    // the unnamed one above.
    Q_INIT_RESOURCE(wqd);
}

// The host is given *m_profile, so the class has to declare m_profile before m_host: members are
// made in the order of their declaration, not of this list.
CWQDApp::CWQDApp()
    // The profile: "Local AppWizard-Generated Applications", subkey "WQD".
    : m_profile(std::make_unique<SettingsProfileStore>()),
      m_host(std::make_unique<QtHost>(*m_profile, LoadResString(AFX_IDS_APP_TITLE))),
      m_recovery(std::make_unique<CRecoveryStore>(DefaultRecoveryFolder())),
      m_recentFiles(kRecentFileCount) {
    InitShellResources();
    MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    // The ids of the recent files must follow one another without a gap: entry 2 gets
    // ID_FILE_MRU_FILE1 + 2, and the handlers subtract ID_FILE_MRU_FILE1 to get 2 back.
    for (int i = 0; i < kRecentFileCount; ++i) {
        UINT id = ID_FILE_MRU_FILE1 + i;
        MapCommand(id, [this, id] { OnOpenRecentFile(id); });
        MapUpdate(id, [this](CCmdUI* pCmdUI) { OnUpdateRecentFile(pCmdUI); });
    }
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_INSTRUMENT, [this] { OnInstrument(); });
    MapUpdate(ID_INSTRUMENT, [](CCmdUI* pCmdUI) { pCmdUI->Enable(!AnyRunInProgress()); });
    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
}

CWQDApp::~CWQDApp() {
    // The series window goes first, and with it a series that still runs:
    // it writes into the documents.
    delete (m_mainFrame ? m_mainFrame->Series() : nullptr);
    // CloseDocument disposes a document's frames through the main window, so the documents have to
    // go while that window is still there.
    CloseAllDocuments();
    m_mainFrame.reset();
}

// Returns false, which ends the start, when the environment names a bad instrument or the first
// document cannot be opened. A bad log level is only logged.
bool CWQDApp::InitInstance(const QStringList& arguments) {
    // The platform's common controls, its object linking and control hosting
    // need no start-up here.
    SetDialogTemplates(&WqdDialogTemplates());
    QApplication::setWindowIcon(ApplicationIcon());
    m_altKeyGuard = std::make_unique<AltKeyGuard>(nullptr);
    QApplication::instance()->installEventFilter(m_altKeyGuard.get());
    SetTemplateIconProvider([](const std::string&) { return ApplicationIcon(); });
    if (std::string error = SetLogLevelFromEnvironment(); !error.empty()) {
        LogError(error);
    }
    if (!SelectStartInstrument()) {
        return false;
    }
    m_recentFiles.ReadList(*m_profile);

    m_docTemplate = std::make_unique<CDocTemplate>(
        IDR_WQDTYPE, LoadResString(IDR_WQDTYPE_DOCSTRING),
        [] { return std::make_unique<CWQDDoc>(); }, [] { return std::make_unique<CWQDView>(); });

    m_mainFrame = std::make_unique<CMainFrame>(*this);
    m_mainFrame->LoadFrame();
    m_host->SetMainWindow(m_mainFrame.get());
    ShowInstrument();

    // arguments[0] is the program itself, so a file was given only from two arguments on; further
    // ones are not looked at.
    CDocument* first =
        arguments.size() > 1 ? OpenCommandLineFile(arguments[1].toStdString()) : OpenNewDocument();
    if (!first) {
        return false;
    }
    m_mainFrame->ShowAtStart();
    m_mainFrame->UpdateCommandUI();
    m_recovery->SetProblemHandler([](const std::string& cause) {
        AfxHost().SetStatusPaneText(ID_INDICATOR_MESSAGE, RecoveryProblemStatusText(cause));
        AfxMessageBox(RecoveryProblemText(cause));
    });
    OfferLeftoverMeasurements(*m_recovery, [this](const std::function<void(CDocument&)>& fill) {
        return OpenNewDocument(fill);
    });
    OfferInterruptedSeries();
    return true;
}

// Goes through the markers that interrupted series left, and offers to resume each series that can
// be prepared and still has a step to do.
void CWQDApp::OfferInterruptedSeries() {
    const CSeriesMarkers markers(DefaultSeriesMarkerFolder());
    for (const CSeriesMarkers::Leftover& leftover : markers.Leftovers()) {
        const PreparedSeries prepared = PrepareRecordedSeries(leftover.seriesFolder);
        // Removed before anything is decided, so a series is offered once, whatever the answer,
        // and one that cannot be resumed does not come back at the next start.
        CSeriesMarkers::Remove(leftover.markerPath);
        const std::size_t steps = prepared.series.steps.size();
        // firstIncomplete counts from 0 and reaches the number of steps when all are done. Of 5
        // steps, 3 is offered as step 4 of 5, while 5 means complete.
        if (!prepared.Ok() || prepared.survey.firstIncomplete >= steps) {
            LogNote("An interrupted series was not offered: " +
                    (prepared.Ok() ? "it is complete." : prepared.error));
            continue;
        }
        const std::string offer =
            InterruptedSeriesOfferText(prepared.series.name, leftover.seriesFolder,
                                       prepared.survey.firstIncomplete + 1, steps);
        // The series window opens only after a Yes. If it is already active, for example with a
        // series resumed earlier in this loop, the folder is not resumed.
        if (AfxMessageBox(offer, MB_YESNO | MB_ICONQUESTION) == IDYES &&
            !m_mainFrame->ShowSeriesWindow().IsActive()) {
            m_mainFrame->Series()->ResumeFolder(leftover.seriesFolder);
        }
    }
}

std::vector<CDocument*> CWQDApp::Documents() const {
    std::vector<CDocument*> documents;
    for (const OpenDocument& open : m_documents) {
        documents.push_back(open.doc.get());
    }
    return documents;
}

CDocument* CWQDApp::AddDocument(std::unique_ptr<CDocument> doc) {
    // Taken before doc is moved away. The document itself stays where it is, so the reference
    // remains good for the listener and the return value.
    CDocument& added = *doc;
    Subscription listening = added.Listen([this, &added](DocumentEvent event) {
        if (event == DocumentEvent::Saved) {
            DocumentSaved(added);
        }
    });
    // The subscription is kept beside its document, so that erasing the entry ends both.
    m_documents.push_back({std::move(doc), std::move(listening)});
    m_mainFrame->DocumentsChanged();
    return &added;
}

CChildFrame* CWQDApp::CreateFrame(CDocument& doc) {
    std::unique_ptr<CView> view = m_docTemplate->CreateView();
    // NewWindow makes its views here too, so a further window on a document gets the same hooks as
    // the first.
    if (auto* measurement = dynamic_cast<CWQDView*>(view.get())) {
        // The recovery file follows the run: each average, then its end.
        const auto keep = [this](CWQDDoc& measured) { m_recovery->Write(measured); };
        measurement->SetAverageStoredHook(keep);
        measurement->SetRunEndedHook(keep);
    }
    return m_mainFrame->CreateChildFrame(doc, std::move(view));
}

// The order matters: the frame exists before OnNewDocument, fill runs on a document that is set
// up, and InitialUpdate comes last, so the view first shows the filled content.
CDocument* CWQDApp::OpenNewDocument(const std::function<void(CDocument&)>& fill) {
    std::unique_ptr<CDocument> doc = m_docTemplate->CreateNewDocument();
    doc->SetTitle(m_docTemplate->NextUntitledTitle());
    CChildFrame* frame = CreateFrame(*doc);
    if (!doc->OnNewDocument()) {
        // The frame was made on this document, so it is disposed before doc is destroyed on
        // return.
        frame->Dispose();
        return nullptr;
    }
    if (fill) {
        fill(*doc);
    }
    CDocument* added = AddDocument(std::move(doc));
    frame->InitialUpdate();
    return added;
}

// A file that is already open is not loaded a second time: its first window is activated and the
// same document returned. Otherwise the file is loaded into a new document, and null is returned
// when that fails.
CDocument* CWQDApp::OpenDocumentFile(const std::string& path) {
    std::string absolute = AbsolutePath(path);
    for (const OpenDocument& open : m_documents) {
        if (IsSameFile(open.doc->GetPathName(), absolute)) {
            if (auto frames = m_mainFrame->FramesOf(*open.doc); !frames.empty()) {
                m_mainFrame->ActivateFrame(*frames.front());
            }
            return open.doc.get();
        }
    }
    std::unique_ptr<CDocument> doc = m_docTemplate->CreateNewDocument();
    CChildFrame* frame = CreateFrame(*doc);
    if (!doc->OnOpenDocument(absolute)) {
        frame->Dispose();
        return nullptr;
    }
    // Reached only after a successful load, so a file that fails to open is not added to the list.
    AddToRecentFileList(doc->GetPathName());
    CDocument* added = AddDocument(std::move(doc));
    frame->InitialUpdate();
    return added;
}

// A settings file, recognised by the suffix wqs in upper or lower case, is loaded into a new
// document. Any other path is opened as a document.
CDocument* CWQDApp::OpenCommandLineFile(const std::string& path) {
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix();
    if (suffix.compare(QStringLiteral("wqs"), Qt::CaseInsensitive) != 0) {
        return OpenDocumentFile(path);
    }
    CFile readable;
    // Opened only to see that it can be read, so that an unreadable file is reported before a new
    // document and its window are made.
    if (!readable.Open(path, CFile::modeRead | CFile::typeBinary)) {
        AfxMessageBox(FileErrorText("open", path, readable.GetLastError()));
        return nullptr;
    }
    readable.Close();
    // The cast holds because the template's factory in InitInstance makes CWQDDoc objects.
    auto* doc = static_cast<CWQDDoc*>(OpenNewDocument());
    if (doc && !doc->LoadSettingsFile(AbsolutePath(path))) {
        // By now the document is in m_documents and has a window, so it must be taken down through
        // CloseDocument.
        CloseDocument(*doc);
        return nullptr;
    }
    return doc;
}

void CWQDApp::NewWindow(CDocument& doc) {
    CreateFrame(doc)->InitialUpdate();
}

// Called through the Saved event that AddDocument listens for. With the record in its own file,
// the recovery copy is dropped.
void CWQDApp::DocumentSaved(const CDocument& doc) {
    AddToRecentFileList(doc.GetPathName());
    m_recovery->Discard(doc);
}

// True means that nothing is running and the caller may close now. False means that the user
// declined, or agreed and the runs were only asked to stop; in the second case closeAgain starts
// the close over once they have ended. A caller must therefore give up on false without closing
// anything.
bool CWQDApp::StopRunsBeforeClosing(const std::vector<CChildFrame*>& frames, bool everything,
                                    std::function<void()> closeAgain) {
    std::vector<DocumentRun*> runs;
    for (CChildFrame* frame : frames) {
        if (DocumentRun* run = DocumentRun::Into(*frame->Document())) {
            runs.push_back(run);
        }
    }
    // When everything closes, a measurement in progress counts even if none of the given frames'
    // documents has a run.
    CMeasurementRun* inProgress = everything ? RunInProgress() : nullptr;
    if (runs.empty() && !inProgress) {
        return true;
    }
    if (AfxMessageBox(kMsgRunInProgress, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    for (DocumentRun* run : runs) {
        run->RequestStop();
    }
    if (inProgress) {
        inProgress->RequestStop();
    }
    // The application is there as long as its main window is.
    WhenNoRunInProgress(
        [main = QPointer<CMainFrame>(m_mainFrame.get()), closeAgain = std::move(closeAgain)] {
            if (main) {
                closeAgain();
            }
        });
    return false;
}

// Runs are dealt with first, since a document could still change while one goes on. After they
// have stopped the main window is closed again, which starts the whole close over.
bool CWQDApp::SaveAllModified() {
    if (m_mainFrame && !StopRunsBeforeClosing(m_mainFrame->ChildFrames(), true,
                                              [this] { m_mainFrame->close(); })) {
        return false;
    }
    // The first document that is cancelled or fails to save ends the loop; those saved before it
    // stay saved.
    for (const OpenDocument& open : m_documents) {
        if (!open.doc->SaveModified()) {
            return false;
        }
    }
    return true;
}

// Closes without asking, so callers put their questions first. The frames and the recovery store
// still need the document and come before the erase, which destroys it; doc must not be used after
// that.
void CWQDApp::CloseDocument(CDocument& doc) {
    if (m_mainFrame) {
        for (CChildFrame* frame : m_mainFrame->FramesOf(doc)) {
            frame->Dispose();
        }
    }
    m_recovery->Discard(doc);
    // The document writes its settings to the profile as it goes.
    std::erase_if(m_documents, [&doc](const OpenDocument& open) { return open.doc.get() == &doc; });
    if (m_mainFrame) {
        m_mainFrame->DocumentsChanged();
        m_mainFrame->UpdateCommandUI();
    }
}

void CWQDApp::CloseAllDocuments() {
    // Each CloseDocument erases an entry of m_documents, which would invalidate an iterator, so
    // the loop takes the front one until none is left.
    while (!m_documents.empty()) {
        CloseDocument(*m_documents.front().doc);
    }
}

// With several windows on the document only this one goes, and nothing is asked about saving
// because the document stays open. The last window closes the document through OnFileClose.
void CWQDApp::CloseFrame(CChildFrame& frame) {
    CDocument& doc = *frame.Document();
    if (m_mainFrame->FramesOf(doc).size() > 1) {
        // The frame may be gone or disposed by the time the run has ended, hence the guarded
        // pointer and the test. Calling CloseFrame anew also counts the windows again, so a frame
        // that has become the last one closes its document.
        if (!StopRunsBeforeClosing({&frame}, false, [this, again = QPointer<CChildFrame>(&frame)] {
                if (again && !again->IsDisposed()) {
                    CloseFrame(*again);
                }
            })) {
            return;
        }
        frame.Dispose();
        m_mainFrame->UpdateCommandUI();
        return;
    }
    OnFileClose(doc);
}

void CWQDApp::AddToRecentFileList(const std::string& path) {
    if (path.empty()) {
        return;
    }
    m_recentFiles.Add(path);
    m_recentFiles.WriteList(*m_profile);
}

void CWQDApp::OnFileNew() {
    OpenNewDocument();
}

void CWQDApp::OnFileOpen() {
    std::string filter = m_docTemplate->GetFileDialogFilter() + kAllFilesFilter;
    std::string ext = m_docTemplate->GetDocString(CDocTemplate::filterExt);
    CFileDialog dialog(true, ext.c_str(), nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       filter.c_str());
    if (dialog.DoModal() == IDOK) {
        OpenDocumentFile(dialog.GetPathName());
    }
}

void CWQDApp::OnOpenRecentFile(UINT id) {
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index >= m_recentFiles.Count()) {
        return;
    }
    // Opening a file can reorder the list through AddToRecentFileList, but a failed open returns
    // before that, so index still names the same entry for Remove.
    if (!OpenDocumentFile(m_recentFiles[index])) {
        // A file that cannot be opened leaves the list.
        m_recentFiles.Remove(index);
        m_recentFiles.WriteList(*m_profile);
    }
}

void CWQDApp::OnUpdateRecentFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(static_cast<int>(pCmdUI->m_nID - ID_FILE_MRU_FILE1) < m_recentFiles.Count());
}

// Returns false only for a bad value in the environment. With nothing in the environment or the
// profile, the selection is left as it is.
bool CWQDApp::SelectStartInstrument() {
    // The environment wins, and a bad value there ends the start; the
    // profile's choice, when bad, is reported and the first bridge used.
    if (!DeviceFromEnvironment().empty()) {
        const std::string error = SelectBridgeFromEnvironment();
        if (!error.empty()) {
            AfxMessageBox(error);
        }
        return error.empty();
    }
    const std::string chosen =
        m_profile->GetProfileString(kInstrumentSection, kInstrumentEntry, "");
    if (!chosen.empty()) {
        if (const std::string error = SelectBridge(chosen); !error.empty()) {
            AfxMessageBox(error);
            SelectBridge(kFirstBridge);
        }
    }
    return true;
}

void CWQDApp::ShowInstrument() {
    AfxHost().SetStatusPaneText(ID_INDICATOR_INSTRUMENT,
                                "Instrument: " + DescribeDeviceChoice(SelectedDevice()));
}

void CWQDApp::OnInstrument() {
    const std::optional<std::string> chosen =
        AskInstrument(m_mainFrame.get(), InstrumentOptions(), DeviceValue(SelectedDevice()));
    if (!chosen) {
        return;
    }
    if (const std::string error = SelectBridge(*chosen); !error.empty()) {
        AfxMessageBox(error);
        return;
    }
    // Stored only after SelectBridge accepted the choice, so a refused one changes neither the
    // profile nor the status text.
    m_profile->WriteProfileString(kInstrumentSection, kInstrumentEntry, *chosen);
    ShowInstrument();
}

void CWQDApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

// Closes the main window instead of quitting the event loop, so Exit gets the same close handling
// as closing the window itself.
void CWQDApp::OnAppExit() {
    m_mainFrame->close();
}

void CWQDApp::OnFileClose(CDocument& doc) {
    // The document may have been closed while its run was ending, so its address is first looked
    // up among the open documents and used only when found there.
    const auto closeAgain = [this, again = &doc] {
        const std::vector<CDocument*> open = Documents();
        if (std::find(open.begin(), open.end(), again) != open.end()) {
            OnFileClose(*again);
        }
    };
    // The order of the two tests matters: the question about saving comes only when no run is left
    // that could still change the document.
    if (StopRunsBeforeClosing(m_mainFrame->FramesOf(doc), false, closeAgain) &&
        doc.SaveModified()) {
        CloseDocument(doc);
    }
}
