// wqd._core: the program's core for Python. The package wqd (wqd/__init__.py)
// gives it to the user with the conversions to pandas and xarray.

#include <pybind11/pybind11.h>

#include "python/bindings.h"

PYBIND11_MODULE(_core, module) {
    module.doc() = "The core of WQD for Python; use it through the package wqd.";
    pybind11::register_exception<wqdpython::FileError>(module, "FileError", PyExc_Exception);
    pybind11::register_exception<wqdpython::FitRefused>(module, "FitRefused", PyExc_Exception);
    module.attr("FileError").attr("__doc__") =
        "A file WQD cannot read or write; str() is the program's own message, e.g. "
        "'Unexpected file format.'";
    module.attr("FitRefused").attr("__doc__") =
        "The data allow no fit as asked; str() is the program's reason.";
    wqdpython::BindDocument(module);
    wqdpython::BindListing(module);
    wqdpython::BindFit(module);
}
