#pragma once
// A fill function over a byte vector, for pulling audio through effects.

#include "AudioEffects/EffectFillSource.h"

#include <cstring>
#include <vector>

namespace vistrel::testing {

struct ByteSource {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int32_t calls = 0;
    FillSourceDescription description { { this, nullptr, nullptr, nullptr, nullptr, nullptr } };
};

/// Writes the next bytes of the source named by the record's first
/// description field; zeros past its end.
inline int32_t FillFromByteSource(EffectFillRecord* record)
{
    auto* source = static_cast<ByteSource*>(record->description[0]);
    auto* out = static_cast<uint8_t*>(record->buffer);
    ++source->calls;
    for (int32_t i = 0; i < record->bytes; ++i, ++source->at)
        out[i] = source->at < source->bytes.size() ? source->bytes[source->at] : 0;
    return 1;
}

inline std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 3);
    return v;
}

} // namespace vistrel::testing
