/*
 * Loads the embedded string files into one table on first use and serves texts from it by id. The
 * table is never changed after that, so lookups need no lock.
 */
#include "resources/StringTable.h"

#include "resources/EmbeddedStrings.h"
#include "resources/StringTableParser.h"

#include <cstdio>
#include <string_view>

namespace res {

namespace {

    const StringTableMap& LoadedStringTable()
    {
        // A function-local static: initialised once, and other threads wait
        // until it is.
        static const StringTableMap s_table = [] {
            StringTableMap table;
            for (const EmbeddedFile& file : EmbeddedStringFiles()) {
                // The length comes from the file's size, so the bytes need no terminating zero.
                std::string_view const text(reinterpret_cast<const char*>(file.bytes), file.size);
                // All files go into the same table, so an id defined in two files keeps the text
                // of the earlier one.
                for (const StringTableError& error : ParseStringFile(file.name, text, table))
                    std::fprintf(stderr, "Vistrel string table: %s\n", DescribeError(error).c_str());
            }
            return table;
        }();
        return s_table;
    }

} // namespace

std::optional<std::string> LoadString(uint32_t id)
{
    const StringTableMap& table = LoadedStringTable();
    auto const found = table.find(id);
    if (found == table.end())
        return std::nullopt;
    return found->second.text;
}

std::string StringOrError(uint32_t id)
{
    // Tests for presence, not length: an entry with an empty text is returned as it is.
    if (std::optional<std::string> text = LoadString(id))
        return *std::move(text);
    std::fprintf(stderr, "Vistrel string table: no text for id %u\n", unsigned(id));
    return "Error #" + std::to_string(id);
}

} // namespace res
