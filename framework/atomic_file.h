#pragma once
// Replaces a file's whole content so that, whatever happens during the save
// (the process killed, the disk full, the power gone after the call returned),
// the file holds either its old content or the new one, never a mixture.
//
// Every file the program writes goes through ReplaceFileAtomically.

#include <cstddef>
#include <string>
#include <string_view>

// Writes content to a temporary file in the file's folder, forces it to the
// disk, renames it over the file and forces the folder to the disk.
//
// - A symbolic link is followed: the link stays and the file it names gets
//   the content (a dangling link gets its file created).
// - The file keeps its permission bits and, where the system permits, its
//   owner and group. A new file gets newFileMode less the user's mask.
// - Only a regular file is replaced: a folder, a device, a FIFO or a socket is
//   refused with "Cannot save file P: not a regular file.".
// - A file with more than one hard link is written in place, so that every
//   name keeps seeing the same file; so is a file that may be written in a
//   folder that may not (no temporary file can be made there). The old
//   content is kept in memory meanwhile: space is reserved first, and a
//   failed write puts the old bytes back. The written bytes are read back and
//   compared. Both cases are noted (LogNote).
// - Temporary files of earlier saves that never finished (this helper's
//   name pattern ".NAME.PID-N.tmp", owned by the user, older than a minute)
//   are removed from the folder before the save.
//
// Returns "" on success (also when forcing the folder to the disk failed
// after the rename: the file then holds the new content; that is noted). On failure the old file is
// unchanged, no temporary file is left, and the result is the user's message naming path and the
// cause: "Cannot save file /data/a.wqs: No space left on device.".
std::string ReplaceFileAtomically(const std::string& path, std::string_view content,
                                  unsigned newFileMode = 0666);

// Test hooks: interrupt a save at any of its steps.
enum class FileStep {
    CreateTemporary,  // creating the temporary file (or opening the file to write in place)
    Write,            // one write of at most the write chunk
    Sync,             // forcing the file's bytes to the disk
    Rename,           // renaming the temporary file over the file
    SyncFolder,       // forcing the folder entry to the disk
};
// From now on, the nth (from 1) operation of step fails with error instead of
// running. Resets the counts of FileStepCountForTesting.
void InjectFileFaultForTesting(FileStep step, int nth, int error);
// No more faults; resets the counts.
void ClearFileFaultsForTesting();
// How often step ran (or was failed) since the last inject or clear.
int FileStepCountForTesting(FileStep step);
// Bytes per write (default 64 KiB); a small chunk gives a save several writes.
void SetFileWriteChunkForTesting(std::size_t bytes);
