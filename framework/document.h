#pragma once
// The document of document/view: path and title, modified flag, its views,
// and the new, open, save and close flow around Serialize. It announces its
// saves and changes to those who listen.

#include <functional>
#include <string>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/cmdtarget.h"
#include "framework/observer_list.h"

class CArchive;
class CFile;
class CDocTemplate;
class CView;

// What a document announces: it was saved (Save, Save As, or the save that
// closing asked for; its path is the file written), or its contents changed
// (each time it is marked modified).
enum class DocumentEvent { Saved, Changed };

class CDocument : public CCmdTarget {
public:
    // Maps the framework's Save and Save As commands (framework_commands.h).
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Takes the path as the document's name; the title becomes the file name.
    virtual void SetPathName(const std::string& path);

    bool IsModified() const { return m_bModified; }
    // Marking the document modified announces a change.
    void SetModifiedFlag(bool bModified = true);

    // Tells listener of each save and change until the subscription goes.
    // Listening is not part of the document's contents, so a const
    // document can be listened to.
    [[nodiscard]] Subscription Listen(std::function<void(DocumentEvent)> listener) const;

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CDocTemplate* pTemplate) { m_pDocTemplate = pTemplate; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Asks every view but the sender to update itself.
    void UpdateAllViews(CView* pSender, long lHint = 0);

    // The new-document step; false makes the framework discard the document.
    virtual bool OnNewDocument();
    // Opens path and loads it through OpenFromFile; on failure one message box
    // was shown and the document must be discarded.
    virtual bool OnOpenDocument(const std::string& path);
    // Loads an open file through Serialize and takes its path as the
    // document's name; on failure one message box was shown.
    virtual bool OpenFromFile(CFile& file);
    // The same without the message box: the message of a failure, or "" when
    // the document was loaded.
    std::string LoadFromFile(CFile& file);
    // The document as its file holds it, made through Serialize in memory;
    // false when the archive failed.
    bool StoreToMemory(std::string& bytes);
    // Saves through Serialize into memory, then replaces path with it at once
    // (ReplaceFileAtomically); on failure one message box was shown, the old
    // file is intact and the document stays modified.
    virtual bool OnSaveDocument(const std::string& path);
    // Save (path of the document, or the Save As dialog when it has none or
    // bReplace asks for a new name). False when cancelled or failed.
    virtual bool DoSave(const std::string& path, bool bReplace = true);
    bool DoFileSave();
    // For a modified document asks "Save changes to %1?"; false when the user
    // cancelled or the save failed.
    virtual bool SaveModified();
    virtual void DeleteContents();
    virtual void Serialize(CArchive& ar);
    // Where a reader of the document's file takes its content to end; it
    // orders the steps of a save that has to write in place. By default the
    // end of the file.
    virtual ContentEnd FileContentEnd() const { return ContentEnd::EndOfFile; }

protected:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;

private:
    mutable ObserverList<DocumentEvent> m_listeners;
};

// The message for a load that Serialize or its archive abandoned, as File ›
// Open shows it: "Unexpected file format." for a file cut short or with
// values that cannot be used, "Failed to open document." for one of another
// kind, the read error naming path and the cause.
std::string LoadFailureText(const CArchive& ar, const std::string& path);
