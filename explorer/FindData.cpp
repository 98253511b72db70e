/*
 * Builds FindData records, either zeroed with just a name or filled from one stat call, with the
 * name cut out of the path.
 */
#include "explorer/FindData.h"

#include <sys/stat.h>

namespace vistrel {

std::unique_ptr<FindData> NewFindData(const std::string& name)
{
    auto data = std::make_unique<FindData>();
    data->fileName = name;
    return data;
}

std::unique_ptr<FindData> FindDataOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return nullptr;
    // The search starts one character before the end, so a closing slash is not taken for the
    // separator: "/a/b/" gives "b/", then "b".
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 1 && name.back() == '/')
        name.pop_back();
    auto data = NewFindData(name);
    data->attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    data->lastWriteTime = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    data->size = S_ISDIR(info.st_mode) ? 0 : uint64_t(info.st_size);
    return data;
}

} // namespace vistrel
