#pragma once
// JSON values of the core (details, listing rows, fit reports) as Python
// values: an object a dict in the object's order, an array a list, null
// None, and numbers, texts and flags as themselves.

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

namespace wqdpython {

template <class Json>
pybind11::object PythonValue(const Json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            pybind11::dict dict;
            for (const auto& [key, member] : value.items()) {
                dict[pybind11::str(key)] = PythonValue(member);
            }
            return dict;
        }
        case nlohmann::json::value_t::array: {
            pybind11::list list;
            for (const Json& item : value) {
                list.append(PythonValue(item));
            }
            return list;
        }
        case nlohmann::json::value_t::string:
            return pybind11::str(value.template get_ref<const std::string&>());
        case nlohmann::json::value_t::boolean:
            return pybind11::bool_(value.template get<bool>());
        case nlohmann::json::value_t::number_integer:
            return pybind11::int_(value.template get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return pybind11::int_(value.template get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return pybind11::float_(value.template get<double>());
        default:
            return pybind11::none();
    }
}

}  // namespace wqdpython
