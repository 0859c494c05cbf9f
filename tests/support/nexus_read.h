#pragma once
// Reads back what the tests need of a NeXus file with the HDF5 library: the
// names in a group in their order, a dataset of numbers or of one text, and a
// text attribute. A test that uses it links PkgConfig::HDF5.

#include <hdf5.h>

#include <optional>
#include <string>
#include <vector>

namespace nexustest {

class File {
public:
    explicit File(const std::string& path)
        : m_id(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)) {}
    ~File() {
        if (m_id >= 0) {
            H5Fclose(m_id);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_id >= 0; }

    // The members of a group, in the order they were made.
    std::vector<std::string> Members(const std::string& group) const {
        std::vector<std::string> names;
        H5Literate_by_name(
            m_id, group.c_str(), H5_INDEX_CRT_ORDER, H5_ITER_INC, nullptr,
            [](hid_t, const char* name, const H5L_info_t*, void* data) {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
                return 0;
            },
            &names, H5P_DEFAULT);
        return names;
    }

    // Every value of a dataset of numbers, as doubles, row after row.
    std::vector<double> Doubles(const std::string& path) const {
        const hid_t dataset = H5Dopen2(m_id, path.c_str(), H5P_DEFAULT);
        if (dataset < 0) {
            return {};
        }
        const hid_t space = H5Dget_space(dataset);
        std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
        if (!values.empty()) {
            H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        }
        H5Sclose(space);
        H5Dclose(dataset);
        return values;
    }

    // A dataset of one text; nothing when there is none.
    std::optional<std::string> Text(const std::string& path) const {
        const hid_t dataset = H5Dopen2(m_id, path.c_str(), H5P_DEFAULT);
        if (dataset < 0) {
            return std::nullopt;
        }
        const std::optional<std::string> text =
            ReadText(dataset, H5Dget_type, [](hid_t id, hid_t type, void* buffer) {
                return H5Dread(id, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
            });
        H5Dclose(dataset);
        return text;
    }

    // A text attribute of an object; nothing when there is none.
    std::optional<std::string> Attribute(const std::string& object, const std::string& name) const {
        const hid_t attribute =
            H5Aopen_by_name(m_id, object.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT);
        if (attribute < 0) {
            return std::nullopt;
        }
        const std::optional<std::string> text =
            ReadText(attribute, H5Aget_type,
                     [](hid_t id, hid_t type, void* buffer) { return H5Aread(id, type, buffer); });
        H5Aclose(attribute);
        return text;
    }

private:
    template <class GetType, class Read>
    static std::optional<std::string> ReadText(hid_t id, GetType getType, Read read) {
        const hid_t type = getType(id);
        std::optional<std::string> text;
        char* value = nullptr;
        if (H5Tget_class(type) == H5T_STRING && H5Tis_variable_str(type) > 0 &&
            read(id, type, &value) >= 0 && value) {
            text = value;
            H5free_memory(value);
        }
        H5Tclose(type);
        return text;
    }

    hid_t m_id;
};

}  // namespace nexustest
