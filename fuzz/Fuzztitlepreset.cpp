// The title preset reader (".tpt"): what reads is written again, and the
// written bytes read back to the same preset and write the same bytes.

#include "video/titles/TitlePresetFile.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    CTitlePreset preset;
    if (!ReadTitlePreset(std::span<const uint8_t>(data, size), preset))
        return 0;
    std::vector<uint8_t> written;
    if (!WriteTitlePreset(preset, written))
        return 0; // a description or text too long for its field
    CTitlePreset again;
    if (!ReadTitlePreset(written, again) || !(again == preset))
        __builtin_trap(); // what was written must read back the same
    std::vector<uint8_t> rewritten;
    if (!WriteTitlePreset(again, rewritten) || rewritten != written)
        __builtin_trap();
    return 0;
}
