#pragma once
// Positions and lengths as the disc-authoring library counts them: 1/48000 s
// for a slideshow, project samples otherwise.
//
// Thread: any.

#include "publishing/disclib/DiscLibraryAbi.h"

namespace vistrel {

struct ProjektInfo;

/// {0, 0, samples x 48000 / rate} for a slideshow with a rate above 0
/// (64-bit, truncated); {0, 0, samples} otherwise.
DiscTime ToDiscTime(int64_t samples, const ProjektInfo* project);
/// Unit 0 and a slideshow: value x rate / 48000 (truncated to 32 bits);
/// otherwise the low 32 bits of the value.
int32_t FromDiscTime(const DiscTime& time, const ProjektInfo* project);

} // namespace vistrel
