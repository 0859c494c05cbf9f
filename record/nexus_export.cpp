/*
 * Builds an HDF5 file in memory from one document, then puts it on disk in one replacement.
 * WriteDocumentNexus hands the bare file name to DocumentNexusImage, which sets the root
 * attributes, has AddNexusEntry fill one entry and takes the finished bytes; WriteNexusImage
 * writes them or returns an error text. The instrument, data and parameters helpers each create
 * their own subgroup of the entry. The fit is opaque JSON, so AddJsonObject, AddJsonMember and
 * AddJsonList call one another to mirror whatever nesting it has.
 */
#include "record/nexus_export.h"

#include <hdf5.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

#include "framework/atomic_file.h"
#include "framework/file.h"
#include "record/mode_names.h"
#include "record/run_fields.h"
#include "record/utc_time.h"
#include "record/wqddoc.h"

namespace {

using Json = nlohmann::ordered_json;

// Null counts as a number, so a gap does not break up a numeric list: [1, null, 2.5] stays one
// dataset.
bool IsNumberOrNull(const Json& value) {
    return value.is_number() || value.is_null();
}

// Expects a value that IsNumberOrNull accepts; a gap becomes NaN because a dataset of doubles has
// no null.
double NumberOf(const Json& value) {
    return value.is_null() ? std::numeric_limits<double>::quiet_NaN() : value.get<double>();
}

// A list of rows of numbers, each of the same length.
bool IsTable(const Json& list) {
    // The test for empty must come first, as front() on an empty list is undefined.
    if (list.empty() || !list.front().is_array()) {
        return false;
    }
    // The first row sets the width: [[1,2],[3,4]] is a table, while [[1,2],[3]] is not and becomes
    // a group of two lists.
    const std::size_t columns = list.front().size();
    return std::all_of(list.begin(), list.end(), [columns](const Json& row) {
        return row.is_array() && row.size() == columns &&
               std::all_of(row.begin(), row.end(), IsNumberOrNull);
    });
}

// Declared ahead because the members of objects and lists can be objects or lists again.
void AddJsonMember(hdf5::Group& group, const std::string& name, const Json& value);

// An object's members in its order.
void AddJsonObject(hdf5::Group& group, const Json& object) {
    for (const auto& [key, value] : object.items()) {
        AddJsonMember(group, NexusMemberName(key), value);
    }
}

// The first kind that fits the whole list wins. all_of holds for an empty list, so [] takes the
// first branch and becomes a dataset of no doubles.
void AddJsonList(hdf5::Group& group, const std::string& name, const Json& list) {
    if (std::all_of(list.begin(), list.end(), IsNumberOrNull)) {
        // One fraction or null turns the whole list into doubles: [1, 2] is stored as integers,
        // [1, 2.5] as 1.0 and 2.5.
        const bool integers =
            !list.empty() && std::all_of(list.begin(), list.end(),
                                         [](const Json& v) { return v.is_number_integer(); });
        if (integers) {
            std::vector<std::int64_t> values;
            for (const Json& v : list) {
                values.push_back(v.get<std::int64_t>());
            }
            group.AddInt64s(name, values);
        } else {
            std::vector<double> values;
            for (const Json& v : list) {
                values.push_back(NumberOf(v));
            }
            group.AddDoubles(name, values);
        }
    } else if (std::all_of(list.begin(), list.end(), [](const Json& v) { return v.is_string(); })) {
        std::vector<std::string> texts;
        for (const Json& v : list) {
            texts.push_back(v.get<std::string>());
        }
        group.AddTexts(name, texts);
    } else if (IsTable(list)) {
        // The rows are laid end to end, since the call below takes one pointer and two sizes:
        // [[1,2],[3,4]] becomes 1, 2, 3, 4 with sizes 2 and 2. Tables of integers are stored as
        // doubles too.
        std::vector<double> values;
        for (const Json& row : list) {
            for (const Json& v : row) {
                values.push_back(NumberOf(v));
            }
        }
        group.AddDoubles(name, values.data(), list.size(), list.front().size());
    } else {
        hdf5::Group items = group.AddGroup(name, "NXcollection");
        for (std::size_t i = 0; i < list.size(); ++i) {
            AddJsonMember(items, std::to_string(i + 1), list[i]);
        }
    }
}

// A JSON value as a member of group: an object a group, a text, a number, a
// flag or null (NaN) a dataset of one value, a list of numbers, of texts or
// of equal rows of numbers a dataset of one or two dimensions, any other
// list a group of its items named 1, 2, ...
void AddJsonMember(hdf5::Group& group, const std::string& name, const Json& value) {
    if (value.is_object()) {
        hdf5::Group member = group.AddGroup(name, "NXcollection");
        AddJsonObject(member, value);
    } else if (value.is_array()) {
        AddJsonList(group, name, value);
    } else if (value.is_string()) {
        group.AddText(name, value.get<std::string>());
    } else if (value.is_boolean()) {
        group.AddUint8(name, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
        group.AddInt64(name, value.get<std::int64_t>());
    } else {
        group.AddDouble(name, NumberOf(value));
    }
}

void AddData(hdf5::Group& entry, const CWQDDoc& doc) {
    // Both counts are clamped before the cast, so that a negative one becomes 0 instead of a huge
    // unsigned number and neither exceeds its maximum when the arrays are read.
    const auto points = static_cast<std::size_t>(std::clamp(doc.m_nPoints, 0, kMaxPoints));
    const auto averages = static_cast<std::size_t>(std::clamp(doc.m_nAveragesDone, 0, kMaxCurves));
    hdf5::Group data = entry.AddGroup("data", "NXdata");
    // These attributes name the datasets added below, so renaming "mean" or "time" means changing
    // both places.
    data.Attribute("signal", "mean").Attribute("axes", "time");
    data.AddDoubles("time", {doc.m_dTime, points})
        .Attribute("units", "us")
        .Attribute("long_name", "time");
    data.AddDoubles("mean", {doc.m_dAverage, points})
        .Attribute("long_name", "running average of the averages");
    // Only the first points values of each curve are copied, which packs the rows without gaps: 2
    // averages of 3 points give 6 values.
    std::vector<double> rows;
    for (std::size_t row = 0; row < averages; ++row) {
        rows.insert(rows.end(), doc.m_dCurve[row], doc.m_dCurve[row] + points);
    }
    data.AddDoubles("averages", rows.data(), averages, points)
        .Attribute("long_name", "the averages, one row each");
}

void AddParameters(hdf5::Group& entry, const CWQDDoc& doc) {
    hdf5::Group parameters = entry.AddGroup("parameters", "NXparameters");
    for (const RunField& setting : RunFields()) {
        setting.VisitRecordMember([&](auto field) {
            // The visitor receives a pointer to a member of the document, and its type picks the
            // dataset's type at compile time. The reference and const must be stripped from Value,
            // or neither comparison below would match and every setting would go to the integer
            // branch.
            const auto& value = doc.*field;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) {
                parameters.AddUint8(setting.plainName, value ? 1 : 0)
                    .Attribute("units", setting.AsciiUnit());
            } else if constexpr (std::is_same_v<Value, double>) {
                parameters.AddDouble(setting.plainName, value)
                    .Attribute("units", setting.AsciiUnit());
            } else {
                parameters.AddInt32(setting.plainName, value)
                    .Attribute("units", setting.AsciiUnit());
            }
        });
    }
}

void AddInstrument(hdf5::Group& entry, const CWQDDoc& doc) {
    hdf5::Group instrument = entry.AddGroup("instrument", "NXinstrument");
    const MeasurementDetails& details = doc.m_details;
    // Without details that carry it, the mode of the data is not known.
    if (details.CarryRecordFields()) {
        instrument.AddText("mode", ModeKey(doc.m_nMode));
    }
    // The run's fields depend on the run alone: details read with the record's mode but without a
    // run give a group holding only the mode. An unknown revision is written as -1.
    if (details.run) {
        instrument.AddText("device", details.run->device);
        instrument.AddText("serial_number", details.run->serialNumber);
        instrument.AddInt32("revision", details.run->revision);
    }
}

}  // namespace

std::string NexusMemberName(const std::string& text) {
    if (text.empty()) {
        return "%";
    }
    // Only a text that is nothing but a point is escaped; "1.5" keeps its point.
    if (text == ".") {
        return "%2E";
    }
    // Escaping "%" as well keeps names apart: "a/b" becomes "a%2Fb", while a text already reading
    // "a%2Fb" becomes "a%252Fb".
    std::string name;
    for (const char c : text) {
        name += c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);
    }
    return name;
}

bool HasNexusExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes
    // outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == kNexusExtension;
}

void AddNexusEntry(hdf5::Group& parent, const std::string& name, const CWQDDoc& doc) {
    const MeasurementDetails& details = doc.m_details;
    hdf5::Group entry = parent.AddGroup(name, "NXentry");
    entry.Attribute("default", "data");
    entry.AddText("title", doc.GetTitle());
    // A time that is not known is left out instead of being written as an empty text.
    if (details.run && !details.run->started.empty()) {
        entry.AddText("start_time", details.run->started);
    }
    if (details.run && !details.run->ended.empty()) {
        entry.AddText("end_time", details.run->ended);
    }
    if (!details.programName.empty()) {
        entry.AddText("program_name", details.programName)
            .Attribute("version", details.programVersion);
    }
    entry.AddGroup("sample", "NXsample").AddText("name", details.sample);
    AddInstrument(entry, doc);
    AddData(entry, doc);
    AddParameters(entry, doc);
    hdf5::Group notes = entry.AddGroup("notes", "NXnote");
    notes.AddText("author", details.operatorName);
    notes.AddText("type", "text/plain");
    notes.AddText("data", details.notes);
    if (details.fit) {
        // The group marks that a fit was kept, even when its value is not an object and the group
        // stays empty.
        hdf5::Group fit = entry.AddGroup("fit", "NXcollection");
        if (details.fit->Get().is_object()) {
            AddJsonObject(fit, details.fit->Get());
        }
    }
}

void SetNexusRootAttributes(hdf5::Group& root, const std::string& fileName,
                            const std::string& defaultEntry) {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned release = 0;
    H5get_libversion(&major, &minor, &release);
    root.Attribute("NX_class", "NXroot")
        .Attribute("file_name", fileName)
        .Attribute("file_time", UtcTimestamp(std::chrono::system_clock::now()))
        .Attribute("creator", "WQD " WQD_VERSION_TEXT)
        .Attribute("HDF5_Version", std::to_string(major) + "." + std::to_string(minor) + "." +
                                       std::to_string(release));
    if (!defaultEntry.empty()) {
        root.Attribute("default", defaultEntry);
    }
}

std::optional<std::string> DocumentNexusImage(const CWQDDoc& doc, const std::string& fileName) {
    hdf5::MemoryFile file;
    hdf5::Group root = file.Root();
    SetNexusRootAttributes(root, fileName, "entry");
    // The name must match the default entry set on the root the line before.
    AddNexusEntry(root, "entry", doc);
    return file.Image();
}

std::string WriteNexusImage(const std::optional<std::string>& image, const std::string& path) {
    if (!image) {
        // Returning here leaves a file already at path untouched.
        return FileErrorText("save", path, ENOMEM);
    }
    return ReplaceFileAtomically(path, *image);
}

std::string WriteDocumentNexus(const CWQDDoc& doc, const std::string& path) {
    // Only the last part of the path goes into the file's attributes: "/data/a.nxs" is recorded as
    // "a.nxs".
    return WriteNexusImage(DocumentNexusImage(doc, std::filesystem::path(path).filename().string()),
                           path);
}
