// wqd.open and wqd.Document: a document's record as numpy arrays over its
// memory, its settings by their plain names, its details, what could not be
// read of it; saved as the program saves it and exported as NeXus.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include "python/json_value.h"

#include <filesystem>
#include <variant>

#include "analysis/kept_fit.h"
#include "framework/headless/headless_host.h"
#include "python/bindings.h"
#include "python/document_object.h"
#include "record/details_trailer.h"
#include "record/document_io.h"
#include "record/export_formats.h"
#include "record/nexus_export.h"
#include "record/run_fields.h"
#include "record/short_document.h"

namespace py = pybind11;

namespace wqdpython {

namespace {

// What opening read of the file but could not take: a file that ends inside
// the data, details or a kept fit that cannot be read.
std::vector<std::string> ProblemsOf(const CWQDDoc& doc) {
    // An empty string from a check means nothing to report, so a whole document gives an empty
    // list. The order is fixed: the short file, then the details, then the kept fit.
    std::vector<std::string> problems;
    if (std::string problem = ShortFileSentence(doc); !problem.empty()) {
        problems.push_back(std::move(problem));
    }
    if (!doc.m_strDetailsProblem.empty()) {
        problems.push_back(DetailsProblemText(doc.m_strDetailsProblem));
    }
    if (std::string problem = KeptFitProblem(doc); !problem.empty()) {
        problems.push_back(std::move(problem));
    }
    return problems;
}

DocumentObject Open(const std::filesystem::path& file) {
    const std::string path = file.string();
    DocumentObject opened;
    std::string error;
    {
        // Reading the file and looking for its problems work on C++ values, so other Python
        // threads may run meanwhile. The GIL is back at the end of this block, before the error is
        // raised or the result is handed to Python.
        py::gil_scoped_release released;
        opened.doc = ReadDocumentQuietly(path, error);
        if (opened.doc) {
            opened.problems = ProblemsOf(*opened.doc);
        }
    }
    // Only a missing document is an error. One that was read with problems is returned, and its
    // problems travel with it.
    if (!opened.doc) {
        throw FileError(error);
    }
    opened.path = path;
    return opened;
}

// rows × points of the record's memory at values, read-only, kept alive by
// the document.
py::array RecordArray(const py::object& owner, const double* values, std::vector<py::ssize_t> shape,
                      std::vector<py::ssize_t> strides) {
    // Passing owner as the base makes pybind11 wrap the memory instead of copying it, and the
    // array then holds a reference to the document. Without a base the values would be copied.
    py::array array(py::dtype::of<double>(), std::move(shape), std::move(strides), values, owner);
    // An array made over a base that is not itself an array starts out writable, so without this
    // line Python code could change the record through it.
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

// Takes the Python object rather than the DocumentObject, because the array properties also need
// that object as the owner of their memory. The reference holds only as long as self does.
const CWQDDoc& DocOf(const py::object& self) {
    return *self.cast<const DocumentObject&>().doc;
}

py::ssize_t Points(const CWQDDoc& doc) {
    return doc.m_nPoints;
}

// Builds a new dict at each read, so changing it in Python leaves the document as it is.
py::dict Settings(const CWQDDoc& doc) {
    py::dict settings;
    for (const RunField& setting : RunFields()) {
        // The visitor gets a pointer to the record's member in its own type, so an integer setting
        // arrives in Python as an int and a floating-point one as a float.
        setting.VisitRecordMember([&](auto field) { settings[setting.plainName] = doc.*field; });
    }
    return settings;
}

// Takes its keys from the same table as Settings, so a name found there can be looked up here. The
// units belong to the table and need no document.
py::dict Units() {
    py::dict units;
    for (const RunField& setting : RunFields()) {
        units[setting.plainName] = setting.AsciiUnit();
    }
    return units;
}

py::object Details(const CWQDDoc& doc) {
    return PythonValue(DetailsExportJson(doc));
}

void Save(DocumentObject& self, const std::filesystem::path& path) {
    // The program's save, its message caught instead of shown.
    HeadlessHost host;
    // The host must exist before the save starts, since it is what catches the message. The last
    // message shown is taken as the reason, and the fixed sentence stands in when the save failed
    // without showing one.
    if (!self.doc->OnSaveDocument(path.string())) {
        throw FileError(host.Messages().empty() ? "Failed to save document."
                                                : host.Messages().back().text);
    }
}

// An empty string from the writer means success. The text is only turned into an exception after
// the GIL has been taken back.
void ToNexus(const DocumentObject& self, const std::filesystem::path& path) {
    std::string error;
    {
        py::gil_scoped_release released;
        error = WriteDocumentNexus(*self.doc, path.string());
    }
    if (!error.empty()) {
        throw FileError(error);
    }
}

std::string Repr(const DocumentObject& self) {
    const CWQDDoc& doc = *self.doc;
    // Python's own repr quotes and escapes the path, which gives for example <wqd.Document
    // 'a.wqd': 3 of 8 averages, 200 points>.
    return "<wqd.Document " + py::repr(py::str(self.path)).cast<std::string>() + ": " +
           std::to_string(doc.m_nAveragesDone) + " of " + std::to_string(doc.m_nAverages) +
           " averages, " + std::to_string(doc.m_nPoints) + " points>";
}

}  // namespace

// No constructor is bound, so Python code cannot make an empty Document, whose doc would be null;
// the functions above use doc without testing it.
void BindDocument(py::module_& module) {
    py::class_<DocumentObject>(module, "Document", R"(A WQD document (.wqd) read from its file.

Made by wqd.open(path). The arrays are the record's own memory, read-only,
without copies (their .base is the document); they hold the valid points
and the completed averages only.)")
        .def_property_readonly(
            "time_us",
            [](const py::object& self) {
                const CWQDDoc& doc = DocOf(self);
                return RecordArray(self, doc.m_dTime, {Points(doc)}, {sizeof(double)});
            },
            "The time of each point after the actinic flash, in µs (numpy, points).")
        .def_property_readonly(
            "averages",
            [](const py::object& self) {
                const CWQDDoc& doc = DocOf(self);
                // The row stride is the size of a whole row of m_dCurve, not of the points in use.
                // If a row had room for 1000 doubles and 200 were valid, rows would start 8000
                // bytes apart and show 1600 bytes each. This relies on m_dCurve being a true
                // two-dimensional array.
                return RecordArray(self, doc.m_dCurve[0], {doc.m_nAveragesDone, Points(doc)},
                                   {sizeof(doc.m_dCurve[0]), sizeof(double)});
            },
            "Each completed average, one row each (numpy, averages done × points), in the "
            "calibrated units of the record (a ratio in background compensation).")
        .def_property_readonly(
            "mean",
            [](const py::object& self) {
                const CWQDDoc& doc = DocOf(self);
                return RecordArray(self, doc.m_dAverage, {Points(doc)}, {sizeof(double)});
            },
            "The running average of the completed averages (numpy, points).")
        .def_property_readonly(
            "settings", [](const DocumentObject& self) { return Settings(*self.doc); },
            "The settings by their plain names (actinic_amplitude, ..., adc_sample_lock); "
            "their units are in .units.")
        .def_property_readonly(
            "units", [](const DocumentObject&) { return Units(); },
            "The unit of each setting by its plain name: 'mA', 'us' (µs), 's', or '' for a "
            "count, an index, a factor or a flag.")
        .def_property_readonly(
            "details", [](const DocumentObject& self) { return Details(*self.doc); },
            "The measurement details as the file holds them (when, on what and how it was "
            "measured, sample, operator, notes, a kept fit); an empty dict when there are none.")
        .def_property_readonly(
            "problems", [](const DocumentObject& self) { return self.problems; },
            "What could not be read of the file, one sentence each: a file that ends inside the "
            "data, measurement details or a kept fit that cannot be read. Empty for a whole "
            "document.")
        .def_readonly("path", &DocumentObject::path, "The path the document was opened by.")
        .def("save", &Save, py::arg("path"),
             "Writes the document to path as the program saves it (atomically: the old file "
             "stays whole when the save fails). Raises wqd.FileError with the program's "
             "message.")
        .def("to_nexus", &ToNexus, py::arg("path"),
             "Writes the document as a NeXus (HDF5) file to path, atomically: one NXentry "
             "'entry' (docs/file-format.md). Raises wqd.FileError with the program's message.")
        .def("__repr__", &Repr);

    module.def("open", &Open, py::arg("path"),
               R"(Reads the WQD document at path (a str or an os.PathLike, as every
path the module takes) as the program opens it.

Raises wqd.FileError with the program's message for a file it refuses
("Failed to open document.", "Unexpected file format.", "Cannot open file
...: No such file or directory."). A file that opens with a problem (it ends
inside the data, its details cannot be read) opens, and .problems says so.)");
}

}  // namespace wqdpython
