#pragma once
// A whole file read only when it is a regular file of bounded size, so that a
// name standing for a device, a FIFO, a folder or an endless file (a link to
// /dev/zero) neither hangs its reader nor fills its memory. The kind is
// checked before the file is opened, and again on what was opened; the open
// never waits on a FIFO and never makes a terminal the controlling one.

#include <cstddef>
#include <optional>
#include <string>

enum class LinkAtName {
    Follow,  // a symbolic link at the name is followed (a file the user names)
    Refuse,  // a link at the name is refused (a file a program made in its own folder)
};

struct RegularFileText {
    std::optional<std::string> bytes;
    // Why there are none, to follow "Cannot read X: ": "it is a symbolic
    // link", "it is not a regular file", "it is larger than 16 MiB", or the
    // system's words ("No such file or directory").
    std::string problem;
    int error = 0;       // errno of the failure (ELOOP, EFBIG, or kNotRegularFile)
    unsigned owner = 0;  // the user id of the file's owner, when it was read
};

// Reads the file name in the folder dirFd (AT_FDCWD: name is a path), of at
// most limit bytes.
RegularFileText ReadRegularFile(int dirFd, const std::string& name, std::size_t limit,
                                LinkAtName links);

// "16 MiB" for a whole number of MiB, else "N bytes".
std::string SizeLimitText(std::size_t bytes);
