#pragma once
// An HDF5 file made in memory and handed over as its bytes, so that it reaches
// the disk as every other file does (ReplaceFileAtomically): whole or not at
// all. Groups track the order in which their members were made, so readers
// list them in that order. Texts are UTF-8 strings of variable length; a
// text is stored up to a zero byte it may hold, as C strings end there.
//
// A failure of the library (it runs out of memory) is remembered and the
// file gives no bytes; the writing goes on without effect meanwhile, so that
// its callers need not check each step.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hdf5 {

// What the objects of one file share: whether anything failed.
struct WriteState {
    bool failed = false;
};

// One open object of the library, closed when the last copy goes.
class Handle {
public:
    using Closer = int (*)(std::int64_t);
    Handle() = default;
    Handle(std::int64_t id, Closer close);

    std::int64_t Id() const { return m_id ? *m_id : -1; }
    bool Valid() const { return m_id != nullptr; }

private:
    std::shared_ptr<std::int64_t> m_id;
};

// A group or a dataset: both take attributes.
class Object {
public:
    Object(Handle handle, std::shared_ptr<WriteState> state)
        : m_handle(std::move(handle)), m_state(std::move(state)) {}

    Object& Attribute(std::string_view name, std::string_view text);
    Object& Attribute(std::string_view name, const std::vector<std::string>& texts);

protected:
    // Writes the texts at values (C strings) as the attribute name over space.
    void WriteTextAttribute(std::string_view name, const Handle& space, const void* values);

    Handle m_handle;
    std::shared_ptr<WriteState> m_state;
};

class Group : public Object {
public:
    using Object::Object;

    // A group with the NX_class attribute nxClass (none when empty).
    Group AddGroup(std::string_view name, std::string_view nxClass);

    Object AddText(std::string_view name, std::string_view text);
    Object AddTexts(std::string_view name, const std::vector<std::string>& texts);
    Object AddInt32(std::string_view name, std::int32_t value);
    Object AddInt64(std::string_view name, std::int64_t value);
    Object AddInt64s(std::string_view name, std::span<const std::int64_t> values);
    Object AddUint8(std::string_view name, std::uint8_t value);
    Object AddDouble(std::string_view name, double value);
    // rows × columns values, row after row; one row is a list (1-D).
    Object AddDoubles(std::string_view name, std::span<const double> values);
    Object AddDoubles(std::string_view name, const double* values, std::size_t rows,
                      std::size_t columns);

private:
    Object AddScalar(std::string_view name, std::int64_t type, const void* value);
    Object AddArray(std::string_view name, std::int64_t type, std::span<const std::uint64_t> dims,
                    const void* values);
};

class MemoryFile {
public:
    using ErrorReport = int (*)(std::int64_t, void*);

    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    Group Root();
    // The bytes of the whole file; nothing when the library failed.
    std::optional<std::string> Image();

private:
    std::shared_ptr<WriteState> m_state = std::make_shared<WriteState>();
    Handle m_file;
    // The library's report of failures in force before, put back after.
    ErrorReport m_report = nullptr;
    void* m_reportData = nullptr;
};

}  // namespace hdf5
