#pragma once
// The start-up offer to restore the measurements that a program which ended
// without saving them left in the recovery folder, one message box per file.

#include <ctime>
#include <functional>
#include <string>

class CDocument;
class CRecoveryStore;
class CWQDDoc;

// "A measurement that was not saved was found (2026-12-16 10:41, 7 of 10
// averages). Restore it?", with the local time the file was last written.
std::string RestoreOfferText(const CWQDDoc& doc, std::time_t written);

// Makes a new untitled document in a window of its own and calls fill on it
// before the window shows it; the document, or null when none could be made.
using OpenFilledDocument = std::function<CDocument*(const std::function<void(CDocument&)>& fill)>;

// First removes the files moved aside more than kDamagedKeptDays ago; then,
// for each left-over file of store, oldest first:
// - one that cannot be read as a whole document is reported once (with the
//   folder and the days such files are kept) and moved aside (PATH.bad);
// - otherwise the user is asked (RestoreOfferText, Yes/No). Yes opens it as a
//   new untitled, modified document, which then owns the file (it goes when
//   that document is saved or closed); No removes the file.
void OfferLeftoverMeasurements(CRecoveryStore& store, const OpenFilledDocument& open);
