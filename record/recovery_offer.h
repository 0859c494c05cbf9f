#pragma once
// The start-up offer to restore the measurements that a program which ended
// without saving them left in the recovery folder.

#include <ctime>
#include <functional>
#include <string>

class CDocument;
class CRecoveryStore;
class CWQDDoc;

// "A measurement that was not saved was found (2026-12-16 10:41, 7 of 10
// averages). Restore it?", with the local time the file was last written.
std::string RestoreOfferText(const CWQDDoc& doc, std::time_t written);

// What the window says once when recovery files cannot be kept, with the
// cause: in a message box, and shorter in the status bar.
std::string RecoveryProblemText(const std::string& cause);
std::string RecoveryProblemStatusText(const std::string& cause);

// Makes a new untitled document in a window of its own and calls fill on it
// before the window shows it; the document, or null when none could be made.
using OpenFilledDocument = std::function<CDocument*(const std::function<void(CDocument&)>& fill)>;

// First removes the files set aside longer ago than they are kept. Then, of
// the left-over files of store, oldest first (each locked meanwhile, so that
// another program started at the same time does not offer it too):
// - those that cannot be read as a whole document are moved aside (PATH.bad)
//   and reported, in one message;
// - the others are offered: one alone with a question (RestoreOfferText,
//   Yes/No), several in one dialog (CRecoveryOfferDlg). Restoring opens a
//   file as a new untitled, modified document, which then owns the file (it
//   goes when that document is saved or closed); declining removes it.
void OfferLeftoverMeasurements(CRecoveryStore& store, const OpenFilledDocument& open);
