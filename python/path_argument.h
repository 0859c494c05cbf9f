#pragma once
// A path given to the module as Python gives paths: a str, bytes or an
// os.PathLike; TypeError naming what was wanted for anything else.

#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <string>

namespace wqdpython {

inline std::filesystem::path PathArgument(const pybind11::handle& value, const char* wanted) {
    try {
        return value.cast<std::filesystem::path>();
    } catch (const pybind11::cast_error&) {
        throw pybind11::type_error(std::string(wanted) + ", not " +
                                   std::string(pybind11::str(value.get_type().attr("__name__"))));
    }
}

}  // namespace wqdpython
