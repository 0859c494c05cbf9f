/*
 * Decides whether a folder can take a series, and from which step a series already in it goes on.
 * SurveyOutputFolder checks the path and opens the folder; SurveyOpenFolder sorts its entries,
 * compares the record with the plan and then reads the steps' documents in order up to the first
 * that is not complete. A set error in the survey means the folder cannot be used as asked, while
 * notes only tell what will be measured again or replaced. MakeOutputFolder and
 * CheckFolderWritable report a failure as a message, and success as an empty string.
 */
#include "series/series_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "framework/file_steps.h"
#include "framework/message_text.h"
#include "record/document_io.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"
#include "series/series_record.h"
#include "series/series_summary.h"

namespace {

// Whether a run of the repeat that step index is a run of, before it, reached
// the repeat's target, as the summary says.
bool RepeatReachedBefore(const ResolvedSeries& series, const std::map<int, SummaryFacts>& facts,
                         std::size_t index) {
    // Only a step with an until can be left out this way.
    if (!series.steps[index].until) {
        return false;
    }
    // Looks at the runs of the same repeat before this one, never at later ones. The facts are
    // keyed by step number, not by index, and a run the summary does not know counts as not having
    // reached the target.
    for (std::size_t i = series.RepeatOf(index).first; i < index; ++i) {
        const auto known = facts.find(series.steps[i].number);
        if (known != facts.end() && known->second.until && known->second.until->reached) {
            return true;
        }
    }
    return false;
}

namespace fs = std::filesystem;

// What an atomic write leaves behind when it is killed: ".NAME.PID-N.tmp".
bool IsLeftoverTemporary(const std::string& name) {
    constexpr std::string_view kSuffix = ".tmp";
    // The name must be longer than the suffix, so a file called just ".tmp" is not taken for a
    // leftover.
    return name.size() > kSuffix.size() && name[0] == '.' &&
           name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

std::string Cause(const std::error_code& error) {
    std::string text = error.message();
    // An empty message stays empty, so that no lone full stop ends the sentence.
    return text.empty() ? text : text + ".";
}

// Whether the step's document holds all the step's averages.
bool IsComplete(const CWQDDoc* doc, const SeriesStep& step) {
    // The document must have been made for the same number of averages as the plan asks, as well
    // as hold them all: 10 of 10 does not complete a step of 20.
    return doc && doc->m_nAverages == step.settings.m_nAverages &&
           doc->m_nAveragesDone >= step.settings.m_nAverages;
}

std::string StepNumber(const SeriesStep& step) {
    return "step " + std::to_string(step.number);
}

// The note on something other than a regular file at a step's name.
std::string NotADocumentNote(const std::string& name, const SeriesStep& step, mode_t mode) {
    const std::string what = EntryKindText(mode);
    return name + " is " + what + ": " + StepNumber(step) +
           " is measured again, and its document " +
           (S_ISLNK(mode) ? "replaces the link, not what it points to." : "replaces it.");
}

// Why the document read from a step's file does not count, or "".
std::string DocumentProblem(const std::string& bytes, const CWQDDoc& doc,
                            const ResolvedSeries& series, const SeriesStep& step) {
    // Length comes first, so a file that was cut off is reported as such and not by whatever its
    // missing end does to the details.
    if (bytes.size() < kDocumentFileLength) {
        return "the file ends inside the data: " + std::to_string(bytes.size()) + " of " +
               std::to_string(kDocumentFileLength) + " bytes";
    }
    if (!doc.m_strDetailsProblem.empty()) {
        return "its measurement details cannot be read: " + doc.m_strDetailsProblem;
    }
    // This test must stay before the next one, which reads the series details through the
    // optional.
    if (!doc.m_details.series) {
        return "its details name no series";
    }
    // Name and step number must both match, so a document copied from another series or renamed to
    // another step's file name does not count.
    if (*doc.m_details.series != SeriesDetails{series.name, step.number}) {
        return "it is step " + std::to_string(doc.m_details.series->step) + " of the series " +
               FileNameInMessage(doc.m_details.series->name);
    }
    return "";
}

}  // namespace

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // An absolute name would replace the folder, as the path operator does, so name should be
    // relative.
    return (fs::path(folder) / name).string();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // A relative path counts from the working directory, and a link is followed. The cause of a
    // failure is dropped: the caller only learns that there are no bytes.
    return ReadRegularFile(AT_FDCWD, path, kMaxSeriesFileBytes, LinkAtName::Follow).bytes;
}

StepFile ReadStepFile(const SeriesOutputFolder& folder, const ResolvedSeries& series,
                      const SeriesStep& step) {
    StepFile file;
    const std::string name = step.FileName(series.name);
    const RegularFileText text = folder.Read(name);
    if (!text.bytes) {
        // A missing file is the normal state of a step not yet measured, so its problem stays
        // empty; any other failure to read is told. SurveyOpenFolder writes a note only for a
        // problem that is not empty.
        file.problem = text.error == ENOENT ? std::string() : text.problem;
        return file;
    }
    auto doc = std::make_unique<CWQDDoc>();
    doc->KeepSettingsOutOfProfile();
    if (!LoadDocumentBytes(*text.bytes, folder.PathOf(name), *doc)) {
        file.problem = "it is no document";
        return file;
    }
    file.problem = DocumentProblem(*text.bytes, *doc, series, step);
    // The document is handed over only when nothing speaks against it, so callers can take a doc
    // that is set as this step's own. It may still lack averages.
    if (file.problem.empty()) {
        file.doc = std::move(doc);
    }
    return file;
}

FolderSurvey SurveyOutputFolder(const std::string& folder, const ResolvedSeries& series,
                                const std::string& recordText, bool resume) {
    FolderSurvey survey;
    survey.recordText = recordText;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // Tested before error, because a missing folder can set error as well. It is no failure here:
    // the survey comes back without an error, as for an empty folder.
    if (status.type() == fs::file_type::not_found) {
        return survey;
    }
    if (error) {
        survey.error = "Cannot use the folder " + folder + ": " + Cause(error);
        return survey;
    }
    if (status.type() != fs::file_type::directory) {
        survey.error = "Cannot use the folder " + folder + ": it is not a folder.";
        return survey;
    }
    const std::unique_ptr<SeriesOutputFolder> opened =
        SeriesOutputFolder::Open(folder, SeriesOutputFolder::Lock::Look, survey.error);
    // Open was given survey.error to fill, so the survey returned here carries its reason.
    if (!opened) {
        return survey;
    }
    // The open folder is passed on, so the listing and the reads go through it and not through the
    // path again.
    return SurveyOpenFolder(*opened, series, recordText, resume);
}

FolderSurvey SurveyOpenFolder(const SeriesOutputFolder& opened, const ResolvedSeries& series,
                              const std::string& recordText, bool resume) {
    FolderSurvey survey;
    survey.recordText = recordText;
    const std::string& folder = opened.Path();
    // Finds the step an entry belongs to by its exact file name. The pointers lead into
    // series.steps, which must not change while the map is in use.
    std::map<std::string, const SeriesStep*> stepNames;
    for (const SeriesStep& step : series.steps) {
        stepNames[step.FileName(series.name)] = &step;
    }
    bool hasRecord = false;
    bool hasAnything = false;
    std::string stranger;
    std::string folderAtStep;
    std::set<std::string> notRegular;
    for (const PrivateFolder::Entry& entry : opened.List()) {
        const std::string& name = entry.name;
        // Skipped before hasAnything is set: a folder with nothing but a lock or the remains of a
        // killed write still counts as empty.
        if (IsLeftoverTemporary(name) || name == kSeriesLockName) {
            continue;
        }
        hasAnything = true;
        const mode_t mode = entry.st.st_mode;
        if (name == kSeriesRecordName) {
            hasRecord = true;
        } else if (name == kSummaryFileName) {
            // A summary that is no regular file or too large does not stop the series; it only
            // earns a note.
            if (!S_ISREG(mode) ||
                static_cast<std::size_t>(entry.st.st_size) > kMaxSeriesFileBytes) {
                survey.notes.push_back(
                    std::string(kSummaryFileName) + " is " +
                    (S_ISREG(mode) ? "larger than " + SizeLimitText(kMaxSeriesFileBytes)
                                   : std::string(EntryKindText(mode))) +
                    ": it is not read, and the series writes its own in its place.");
            }
        } else if (const auto step = stepNames.find(name); step != stepNames.end()) {
            // A folder at a step's name refuses the whole survey further down, since the user has
            // to remove it. Other things that are not regular files, such as a link, only get a
            // note.
            if (S_ISDIR(mode)) {
                folderAtStep = folderAtStep.empty() ? name : folderAtStep;
            } else if (!S_ISREG(mode)) {
                // Remembered so that the loop over the steps does not write a second note about
                // the same name.
                notRegular.insert(name);
                survey.notes.push_back(NotADocumentNote(name, *step->second, mode));
            }
        } else if (stranger.empty()) {
            stranger = name;
        }
    }
    const std::string choose = " Choose an empty folder.";
    // Without a record, only an empty folder will do. Even a lone summary or step document is
    // refused, as nothing tells which plan it belongs to.
    if (!hasRecord) {
        if (hasAnything) {
            survey.error = "The folder " + folder + " is not empty and holds no series." + choose;
        }
        return survey;
    }
    const RegularFileText record = opened.Read(kSeriesRecordName);
    if (!record.bytes) {
        survey.error = "The folder " + folder + " holds a " + kSeriesRecordName +
                       " that cannot be read: " + record.problem + "." + choose;
        return survey;
    }
    // Compared byte for byte, so a plan that differs in a single character counts as another one.
    if (*record.bytes != recordText) {
        survey.error = "The folder " + folder + " holds another series or another plan." + choose;
        return survey;
    }
    // Comes after the record's comparison, so a folder of another series is reported as that and
    // not by one of its files.
    if (!stranger.empty()) {
        survey.error =
            "The folder " + folder + " holds files of its own (" + stranger + ")." + choose;
        return survey;
    }
    if (!folderAtStep.empty()) {
        survey.error = "The folder " + folder + " holds a folder where a step's document goes (" +
                       folderAtStep + "). Remove it, or choose an empty folder.";
        return survey;
    }
    survey.holdsSeries = true;
    // The summary is optional: when it cannot be read, empty text stands in and the survey goes
    // on. It serves only to tell which repeats reached their target.
    const std::map<int, SummaryFacts> facts =
        ReadSummaryFacts(opened.Read(kSummaryFileName).bytes.value_or(""));
    while (survey.firstIncomplete < series.steps.size()) {
        const SeriesStep& step = series.steps[survey.firstIncomplete];
        const StepFile file = ReadStepFile(opened, series, step);
        // Asked only when the step has no document that counts, so the runs measured before the
        // target was reached are still checked one by one. If a repeat holds indexes 2 to 11 and
        // index 4 reached the target, index 5 has no document and the search goes on at 12.
        if (!file.doc && RepeatReachedBefore(series, facts, survey.firstIncomplete)) {
            // A repeat that reached its target needs none of its other runs.
            survey.firstIncomplete = series.RepeatOf(survey.firstIncomplete).second;
            continue;
        }
        if (!IsComplete(file.doc.get(), step)) {
            // Partial means that a valid document holds some averages but does not complete the
            // step; a missing or rejected file leaves this false.
            survey.firstIsPartial = file.doc && file.doc->m_nAveragesDone > 0;
            const std::string name = step.FileName(series.name);
            if (!file.problem.empty() && !notRegular.count(name)) {
                survey.notes.push_back(name + " does not count as the document of " +
                                       StepNumber(step) + " (" + file.problem +
                                       "): " + StepNumber(step) + " is measured again.");
            }
            break;
        }
        // When every step is complete this ends at the number of steps, one past the last index.
        ++survey.firstIncomplete;
    }
    // Refused only now because the message needs the count of complete steps. The survey keeps
    // that count and holdsSeries beside the error, so a caller can still offer to resume.
    if (!resume) {
        survey.error = "The folder " + folder + " holds this series already (" +
                       std::to_string(survey.firstIncomplete) + " of " +
                       std::to_string(series.steps.size()) +
                       " steps complete). Resume it, or choose an empty folder.";
    }
    return survey;
}

std::string MakeOutputFolder(const std::string& folder) {
    std::error_code error;
    // A folder it makes is closed to other users' writes whatever the mask:
    // the series would refuse it otherwise.
    if (fs::create_directories(folder, error)) {
        fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove, error);
    }
    // Covers both calls above: a folder that was made but whose permissions could not be changed
    // is reported as a failure too. For a folder that was there already the permissions are left
    // as they are.
    if (error) {
        return "Cannot make the folder " + folder + ": " + Cause(error);
    }
    return "";
}

std::string CheckFolderWritable(const std::string& folder) {
    // The message relies on CanCreateFileIn leaving its cause in errno, so no other call may come
    // between the two.
    if (!CanCreateFileIn(folder)) {
        return "Cannot write in the folder " + folder + ": " + std::strerror(errno) + ".";
    }
    return "";
}
