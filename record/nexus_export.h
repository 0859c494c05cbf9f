#pragma once
// Documents as NeXus files (HDF5) for the programs of the rest of the lab:
// an export beside the document, which stays as it is. One NXentry holds one
// document: when it was measured, its title, the sample, the instrument, the
// data (the running average over the time axis, and each average), the
// settings by their plain names with their units, the user's notes and the
// fit kept with it. docs/file-format.md describes the layout group by group.

#include <optional>
#include <string>

#include "record/hdf5_writer.h"

class CWQDDoc;

// The extension of NeXus files, and whether a path ends in it (in any case).
inline constexpr const char* kNexusExtension = ".nxs";
bool HasNexusExtension(const std::string& path);

// A text (a key of the details, a column's title) as the name of a group's
// member: a name cannot hold "/", be empty or be "."; those, and "%" itself,
// are written as %-escapes ("%2F", "%", "%2E", "%25"), so that different
// texts stay different names.
std::string NexusMemberName(const std::string& text);

// Adds the NXentry of doc, named name, to parent.
void AddNexusEntry(hdf5::Group& parent, const std::string& name, const CWQDDoc& doc);

// The attributes of the file's root (NXroot): its file name, the time it is
// written, the program that wrote it, the library's version and the entry
// shown by default (none when empty).
void SetNexusRootAttributes(hdf5::Group& root, const std::string& fileName,
                            const std::string& defaultEntry);

// The whole file of one document, its entry named "entry", to be written as
// fileName; nothing when the HDF5 library failed (it ran out of memory).
std::optional<std::string> DocumentNexusImage(const CWQDDoc& doc, const std::string& fileName);

// Writes image to path atomically; "" or the message naming path and the
// cause. A missing image (the library failed) is reported as the lack of
// memory it was.
std::string WriteNexusImage(const std::optional<std::string>& image, const std::string& path);

// DocumentNexusImage written to path.
std::string WriteDocumentNexus(const CWQDDoc& doc, const std::string& path);
