#pragma once
// Command ids the whole-program tests send as the menus and buttons send
// them.

#include <cstdint>

namespace vistrel::testing {

constexpr uint32_t kEffectsButton = 369;
constexpr uint32_t kExportAvi = 33599;
constexpr uint32_t kExportMpeg = 33618;

} // namespace vistrel::testing
