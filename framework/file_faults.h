#pragma once
// Test hooks for the steps of every file write (ReplaceFileAtomically, the
// private folder's writes): a step can be made to fail, or the process can
// be ended at it as a kill would end it.

#include <cstddef>

enum class FileStep {
    CreateTemporary,  // creating the temporary file (or opening the file to write in place)
    Write,            // one write of at most the write chunk
    Sync,             // forcing the file's bytes to the disk
    Rename,           // renaming the temporary file over the file
    SyncFolder,       // forcing the folder entry to the disk
    Truncate,         // setting the length of a file written in place
};

// From now on, the nth (from 1) operation of step fails with error instead of
// running, and so do the times - 1 after it. Resets the counts of
// FileStepCountForTesting.
void InjectFileFaultForTesting(FileStep step, int nth, int error, int times = 1);
// From now on, the process ends (_exit with kKilledAtFileStep) instead of
// running the nth operation of step, leaving the files as a kill at that
// moment would. For a child process of a test. Resets the counts.
void InjectFileKillForTesting(FileStep step, int nth);
constexpr int kKilledAtFileStep = 86;
// No more faults; resets the counts.
void ClearFileFaultsForTesting();
// How often step ran (or was failed) since the last inject or clear.
int FileStepCountForTesting(FileStep step);
// Bytes per write (default 64 KiB); a small chunk gives a save several writes.
void SetFileWriteChunkForTesting(std::size_t bytes);

// For the writers: counts one operation of step; true (with errno set) when
// it is to fail. Ends the process when it is to be killed there.
bool FileFaultInjected(FileStep step);
// The largest write the writers make at once.
std::size_t FileWriteChunk();
