#pragma once
// Replaces a file's whole content so that, whatever happens during the save
// (the process killed, the disk full, the power gone after the call returned),
// the file holds either its old content or the new one, never a mixture.
//
// Every file of the user's that the program writes goes through
// ReplaceFileAtomically; the program's own files in a private folder (the
// recovery files) go through PrivateFolder, which never follows a link.

#include <string>
#include <string_view>

#include "framework/file_faults.h"

// Where a reader of a file takes its content to end. It decides the order of
// the steps when a file has to be written in place (below).
enum class ContentEnd {
    // Everything up to the end of the file is content: text, pictures.
    EndOfFile,
    // The content says where it ends (fixed lengths, or lengths it states):
    // bytes after that end are not read. The document and settings files.
    Stated,
};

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
//   compared. Both cases are noted (LogNote). A save killed part way cannot
//   put anything back; the order of the steps makes what it leaves safe:
//   - ContentEnd::Stated: the whole new content is written first (over the
//     old tail too, with zeros, when the file was longer), then the file is
//     cut to length. A kill leaves the old content, or the new content
//     followed by zeros, which reads as the new content.
//   - ContentEnd::EndOfFile: the file is emptied first, then written. A kill
//     leaves the old content, a short file (which reads as broken, never as
//     plausible data), or the new content.
// - Temporary files of earlier saves that never finished (this helper's
//   name pattern ".NAME.PID-N.tmp", owned by the user, older than a minute)
//   are removed from the folder before the save.
//
// Returns "" on success (also when forcing the folder to the disk failed
// after the rename: the file then holds the new content; that is noted). On failure the old file is
// unchanged, no temporary file is left, and the result is the user's message naming path and the
// cause: "Cannot save file /data/a.wqs: No space left on device.".
std::string ReplaceFileAtomically(const std::string& path, std::string_view content,
                                  ContentEnd end = ContentEnd::EndOfFile,
                                  unsigned newFileMode = 0666);
