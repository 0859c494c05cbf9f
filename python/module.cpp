// wqd._core: the program's core for Python. The package wqd (wqd/__init__.py)
// gives it to the user with the conversions to pandas and xarray.

#include <pybind11/pybind11.h>

#include <string>

#include "python/bindings.h"

namespace {

// An exception type of the module's own, raised by name (RaiseModuleError).
void AddErrorType(pybind11::module_& module, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = "wqd._core." + std::string(name);
    module.attr(name) = pybind11::reinterpret_steal<pybind11::object>(
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr));
}

}  // namespace

PYBIND11_MODULE(_core, module) {
    module.doc() = "The core of WQD for Python; use it through the package wqd.";
    pybind11::register_exception<wqdpython::FileError>(module, "FileError", PyExc_Exception);
    pybind11::register_exception<wqdpython::FitRefused>(module, "FitRefused", PyExc_Exception);
    module.attr("FileError").attr("__doc__") =
        "A file WQD cannot read or write; str() is the program's own message, e.g. "
        "'Unexpected file format.'";
    module.attr("FitRefused").attr("__doc__") =
        "The data allow no fit as asked; str() is the program's reason.";
    AddErrorType(module, "SettingsError", PyExc_ValueError,
                 "A setting the form refuses; str() is the form's message ('Please enter an "
                 "integer between 1 and 10.'), .field the setting's plain name (none for a "
                 "series plan, whose message names the step and the field).");
    AddErrorType(module, "MeasurementError", PyExc_Exception,
                 "A measurement, calibration or series that failed or could not start; str() is "
                 "the program's words ('Can't connect to device', 'The instrument stopped "
                 "answering. ...'). .document (wqd.measure, wqd.calibrate_offset) holds the "
                 "document with the completed averages, .series (wqd.series) the "
                 "wqd.SeriesResult.");
    AddErrorType(module, "MeasurementWarning", PyExc_UserWarning,
                 "What the program shows a user and goes on: the A/D warning of Start, what a "
                 "series replaces in its folder.");
    wqdpython::BindDocument(module);
    wqdpython::BindListing(module);
    wqdpython::BindFit(module);
    wqdpython::BindMeasure(module);
    wqdpython::BindSeries(module);
}
