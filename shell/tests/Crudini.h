#pragma once
// A value of an ini file the program wrote, as crudini reads it.

#include "platform/testing/TestMain.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vistrel::testing {

// `key` of `section` in `ini`; nothing when crudini finds no such key.
inline std::optional<std::string> CrudiniGet(const std::filesystem::path& ini, const char* section, const char* key)
{
    std::string out;
    if (RunProgram({ "crudini", "--get", ini.string(), section, key }, &out) != 0)
        return std::nullopt;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace vistrel::testing
