#pragma once
// Documents outside the window system (wqdtool, tests, fuzzers), made and
// loaded through the document's own handlers. Messages go to the host in
// force (AfxHost()).

#include <memory>
#include <string>
#include <string_view>

#include "record/wqddoc.h"

class CDocTemplate;
class CDocument;
class CFile;

enum class WqdFileKind { Document, Settings, Other };

// The kind of file by its signature; Other also when it cannot be read.
WqdFileKind DetectFileKind(const std::string& path);

// File › New: the constructor, then OnNewDocument (settings from the profile
// of the host in force). With a template, the document belongs to it and is
// titled like a new window (WQD1, WQD2, ...). Nothing when the new-document
// step failed.
std::unique_ptr<CWQDDoc> NewDocument(CDocTemplate* pTemplate = nullptr);

// File › Open: the constructor, then OnOpenDocument. Nothing when the open
// failed; its message was shown.
std::unique_ptr<CWQDDoc> OpenDocumentFile(const std::string& path,
                                          CDocTemplate* pTemplate = nullptr);

// A document file read only to be looked at (compared with others): read as
// File › Open reads it, with its messages, but its settings do not go to the
// profile when it goes.
std::unique_ptr<CWQDDoc> ReadDocumentFile(const std::string& path);

// A document file read only to be looked at, without a message box: nothing
// when it cannot be read, and error says why as File › Open would.
std::unique_ptr<CWQDDoc> ReadDocumentQuietly(const std::string& path, std::string& error);

// The same for a file already open, an in-memory one as well (the fuzzers).
std::unique_ptr<CWQDDoc> OpenDocumentFrom(CFile& file, CDocTemplate* pTemplate = nullptr);

// A document file as File › Open reads it; a settings file as Load settings
// reads it into a new document. Nothing when that failed (a message was shown).
std::unique_ptr<CWQDDoc> OpenDocumentOrSettings(const std::string& path,
                                                CDocTemplate* pTemplate = nullptr);

// Loads the bytes of a document file into doc through its Serialize, without
// a message; false when they are no document. path names the file in the
// archive.
bool LoadDocumentBytes(std::string_view bytes, const std::string& path, CDocument& doc);
