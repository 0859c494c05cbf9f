#pragma once
// The parts of the module wqd._core, each bound by its own file, and the
// errors they raise. The module converts between Python and the program's
// core; what it does with documents, folders and fits is the core's.

#include <pybind11/pybind11.h>

#include <stdexcept>

namespace wqdpython {

// A file that cannot be read or written: the program's own message.
// Raised in Python as wqd.FileError.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A fit the data allow not, with the program's reason: wqd.FitRefused.
struct FitRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void BindDocument(pybind11::module_& module);
void BindListing(pybind11::module_& module);
void BindFit(pybind11::module_& module);

}  // namespace wqdpython
