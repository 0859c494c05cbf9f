/*
 * Builds an HDF5 file in memory by wrapping the library's ids in counted handles that close
 * themselves. MemoryFile opens the file, Root and AddGroup give the groups, and the typed Add
 * methods funnel into AddScalar or AddArray, which create and fill one dataset each. Every Object
 * and Group shares the file's WriteState: the first failure sets its flag, later steps then create
 * nothing, and Image gives no bytes. Image must therefore come last, after all the content is
 * written.
 */
#include "record/hdf5_writer.h"

#include <hdf5.h>

#include <atomic>
#include <cstddef>

namespace hdf5 {

namespace {

// Variable-length UTF-8 text.
Handle TextType() {
    const hid_t type = H5Tcopy(H5T_C_S1);
    if (type < 0) {
        return {};
    }
    // With H5T_VARIABLE the library takes each value as a pointer to a C string, not as characters
    // in place. That is why the callers pass the address of a pointer, or an array of pointers.
    H5Tset_size(type, H5T_VARIABLE);
    H5Tset_cset(type, H5T_CSET_UTF8);
    return Handle(type, H5Tclose);
}

Handle ScalarSpace() {
    const hid_t space = H5Screate(H5S_SCALAR);
    return space < 0 ? Handle() : Handle(space, H5Sclose);
}

Handle SimpleSpace(std::span<const std::uint64_t> dims) {
    std::vector<hsize_t> sizes(dims.begin(), dims.end());
    // The null pointer for the maximum sizes fixes them at the current ones, so a dataset over
    // this space cannot grow later.
    const hid_t space = H5Screate_simple(static_cast<int>(sizes.size()), sizes.data(), nullptr);
    return space < 0 ? Handle() : Handle(space, H5Sclose);
}

// Groups list their members in the order they were made.
Handle OrderedGroupProperties() {
    const hid_t properties = H5Pcreate(H5P_GROUP_CREATE);
    if (properties < 0) {
        return {};
    }
    // HDF5 accepts the indexed flag only together with the tracked one.
    H5Pset_link_creation_order(properties, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED);
    return Handle(properties, H5Pclose);
}

// The pointers borrow the characters of texts, which must stay alive and unchanged until the
// library has written them.
std::vector<const char*> CStrings(const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    for (const std::string& text : texts) {
        pointers.push_back(text.c_str());
    }
    return pointers;
}

// Every in-memory file has a name of its own: the library knows open files
// by name.
std::string NextFileName() {
    static std::atomic<unsigned long> counter{0};
    return "wqd-memory-" + std::to_string(counter++) + ".h5";
}

}  // namespace

// The id lives in a shared heap cell whose deleter calls close first, so copies of a Handle share
// one library object and it is closed once. Pass only an id the library gave out: a negative one
// would count as Valid() and be handed to close. A failed call is represented by the default
// Handle instead.
Handle::Handle(std::int64_t id, Closer close)
    : m_id(new std::int64_t(id), [close](std::int64_t* held) {
          close(*held);
          delete held;
      }) {}

void Object::WriteTextAttribute(std::string_view name, const Handle& space, const void* values) {
    const Handle type = TextType();
    // The failed flag is tested before the library is called, so the id -1 of an object that was
    // never made does not reach it.
    if (m_state->failed || !type.Valid() || !space.Valid()) {
        m_state->failed = true;
        return;
    }
    // The name is copied into a std::string because a string_view need not end in a zero byte,
    // which the library relies on.
    const hid_t attribute = H5Acreate2(m_handle.Id(), std::string(name).c_str(), type.Id(),
                                       space.Id(), H5P_DEFAULT, H5P_DEFAULT);
    const Handle held = attribute < 0 ? Handle() : Handle(attribute, H5Aclose);
    if (!held.Valid() || H5Awrite(attribute, type.Id(), values) < 0) {
        m_state->failed = true;
    }
}

Object& Object::Attribute(std::string_view name, std::string_view text) {
    const std::string value(text);
    const char* pointer = value.c_str();
    WriteTextAttribute(name, ScalarSpace(), &pointer);
    return *this;
}

Object& Object::Attribute(std::string_view name, const std::vector<std::string>& texts) {
    const std::vector<const char*> pointers = CStrings(texts);
    const std::uint64_t count = texts.size();
    WriteTextAttribute(name, SimpleSpace({&count, 1}), pointers.data());
    return *this;
}

Group Group::AddGroup(std::string_view name, std::string_view nxClass) {
    const Handle properties = OrderedGroupProperties();
    hid_t group = -1;
    // After a failure the caller still gets a Group, but one with an empty handle. Whatever is
    // added to it finds the shared flag set and does nothing, so chains of calls need no test in
    // between.
    if (!m_state->failed && properties.Valid()) {
        group = H5Gcreate2(m_handle.Id(), std::string(name).c_str(), H5P_DEFAULT, properties.Id(),
                           H5P_DEFAULT);
    }
    if (group < 0) {
        m_state->failed = true;
        return Group(Handle(), m_state);
    }
    Group made(Handle(group, H5Gclose), m_state);
    if (!nxClass.empty()) {
        made.Attribute("NX_class", nxClass);
    }
    return made;
}

// The one type serves as the stored form and as the description of the memory at value, so value
// must point to data laid out exactly like that: a double for H5T_IEEE_F64LE, a char pointer for
// the text type.
Object Group::AddScalar(std::string_view name, std::int64_t type, const void* value) {
    const Handle space = ScalarSpace();
    hid_t dataset = -1;
    if (!m_state->failed && space.Valid()) {
        dataset = H5Dcreate2(m_handle.Id(), std::string(name).c_str(), type, space.Id(),
                             H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    const Handle held = dataset < 0 ? Handle() : Handle(dataset, H5Dclose);
    if (!held.Valid() || H5Dwrite(dataset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, value) < 0) {
        m_state->failed = true;
    }
    // The returned Object shares the handle, so the dataset stays open for attributes until its
    // last copy goes.
    return Object(held, m_state);
}

Object Group::AddArray(std::string_view name, std::int64_t type,
                       std::span<const std::uint64_t> dims, const void* values) {
    const Handle space = SimpleSpace(dims);
    hid_t dataset = -1;
    if (!m_state->failed && space.Valid()) {
        dataset = H5Dcreate2(m_handle.Id(), std::string(name).c_str(), type, space.Id(),
                             H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    }
    const Handle held = dataset < 0 ? Handle() : Handle(dataset, H5Dclose);
    // The product over the dimensions is the number of values: 2 rows of 300 columns give 600,
    // while a list of length 0 gives 0 and skips the write. The empty dataset itself is still
    // created, so a reader finds it under its name.
    std::uint64_t count = 1;
    for (const std::uint64_t dim : dims) {
        count *= dim;
    }
    // Nothing to write into an empty dataset (and no values to point at).
    if (!held.Valid() ||
        (count > 0 && H5Dwrite(dataset, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) < 0)) {
        m_state->failed = true;
    }
    return Object(held, m_state);
}

Object Group::AddText(std::string_view name, std::string_view text) {
    const std::string value(text);
    const char* pointer = value.c_str();
    const Handle type = TextType();
    if (!type.Valid()) {
        m_state->failed = true;
        return Object(Handle(), m_state);
    }
    // value, pointer and type are locals that live until AddScalar returns; the write is done by
    // then, so nothing refers to them afterwards.
    return AddScalar(name, type.Id(), &pointer);
}

Object Group::AddTexts(std::string_view name, const std::vector<std::string>& texts) {
    const std::vector<const char*> pointers = CStrings(texts);
    const std::uint64_t count = texts.size();
    const Handle type = TextType();
    if (!type.Valid()) {
        m_state->failed = true;
        return Object(Handle(), m_state);
    }
    return AddArray(name, type.Id(), {&count, 1}, pointers.data());
}

Object Group::AddInt32(std::string_view name, std::int32_t value) {
    return AddScalar(name, H5T_STD_I32LE, &value);
}

Object Group::AddInt64(std::string_view name, std::int64_t value) {
    return AddScalar(name, H5T_STD_I64LE, &value);
}

Object Group::AddInt64s(std::string_view name, std::span<const std::int64_t> values) {
    const std::uint64_t count = values.size();
    return AddArray(name, H5T_STD_I64LE, {&count, 1}, values.data());
}

Object Group::AddUint8(std::string_view name, std::uint8_t value) {
    return AddScalar(name, H5T_STD_U8LE, &value);
}

Object Group::AddDouble(std::string_view name, double value) {
    return AddScalar(name, H5T_IEEE_F64LE, &value);
}

Object Group::AddDoubles(std::string_view name, std::span<const double> values) {
    const std::uint64_t count = values.size();
    return AddArray(name, H5T_IEEE_F64LE, {&count, 1}, values.data());
}

Object Group::AddDoubles(std::string_view name, const double* values, std::size_t rows,
                         std::size_t columns) {
    // HDF5 stores the last dimension contiguously, hence rows first. With 2 rows and 3 columns,
    // values[3] is the first value of the second row.
    const std::uint64_t dims[] = {rows, columns};
    return AddArray(name, H5T_IEEE_F64LE, dims, values);
}

MemoryFile::MemoryFile() {
    // The library's own report of a failure goes nowhere while the file is
    // made: the failure is remembered and the caller says what could not be
    // written.
    H5Eget_auto2(H5E_DEFAULT, &m_report, &m_reportData);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    const hid_t creation = H5Pcreate(H5P_FILE_CREATE);
    // The core driver keeps the file in memory, growing it in steps of 64 KiB, and without a
    // backing store nothing reaches the disk on closing. The creation order is set here for the
    // root group, which AddGroup does not make.
    if (access < 0 || creation < 0 ||
        H5Pset_fapl_core(access, 64 * 1024, /*backing_store=*/0) < 0 ||
        H5Pset_link_creation_order(creation, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED) < 0) {
        m_state->failed = true;
    } else {
        const hid_t file = H5Fcreate(NextFileName().c_str(), H5F_ACC_TRUNC, creation, access);
        if (file < 0) {
            m_state->failed = true;
        } else {
            m_file = Handle(file, H5Fclose);
        }
    }
    // The lists are closed on the failed paths too; an open file does not need them any more.
    if (creation >= 0) {
        H5Pclose(creation);
    }
    if (access >= 0) {
        H5Pclose(access);
    }
}

MemoryFile::~MemoryFile() {
    // The file is closed while the library's reports are still off, and only then is the earlier
    // report put back. Where two MemoryFiles overlap, the later one must go first, since it saved
    // the silenced state of the earlier one.
    m_file = Handle();
    H5Eset_auto2(H5E_DEFAULT, m_report, m_reportData);
}

Group MemoryFile::Root() {
    if (m_state->failed) {
        return Group(Handle(), m_state);
    }
    const hid_t root = H5Gopen2(m_file.Id(), "/", H5P_DEFAULT);
    if (root < 0) {
        m_state->failed = true;
        return Group(Handle(), m_state);
    }
    return Group(Handle(root, H5Gclose), m_state);
}

std::optional<std::string> MemoryFile::Image() {
    // Without the flush, data still in the library's caches could be absent from the image.
    if (m_state->failed || H5Fflush(m_file.Id(), H5F_SCOPE_GLOBAL) < 0) {
        return std::nullopt;
    }
    // The first call, without a buffer, only asks for the size; the second copies, and a count
    // that differs from that size is treated as a failure.
    const ssize_t size = H5Fget_file_image(m_file.Id(), nullptr, 0);
    if (size <= 0) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (H5Fget_file_image(m_file.Id(), bytes.data(), bytes.size()) != size) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace hdf5
