#pragma once
// The file system's record of one found item, as the explorer keeps it
// beside each row: attributes, last-write time, size and name.
//
// Thread: any.

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct FindData {
    uint32_t attributes = 0;
    int64_t lastWriteTime = 0; ///< nanoseconds since 1970
    uint64_t size = 0; ///< bytes (0 for folders)
    std::string fileName; ///< the name without its folder
};

inline bool IsDirectory(const FindData& data) { return (data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

/// A new zeroed record holding `name`.
std::unique_ptr<FindData> NewFindData(const std::string& name);

/// The record of the item at `path` (links followed); null when it cannot
/// be read.
std::unique_ptr<FindData> FindDataOf(const std::string& path);

} // namespace vistrel
