#pragma once
// The smoothed copies (ShrinkSmoothed) of decoded pictures that an export
// places shrunk: each is made once per picture and filter, by the first
// thread that asks (the others wait for it), and kept until the picture's
// memory block is freed, so a zoom or pan over one photo smooths it a few
// times instead of every frame. The copies of all pictures together are
// held to a budget of bytes; the least recently used go first. A copy is
// handed out shared, so one in use outlives its eviction.
//
// A picture is known by its memory block: the copies are dropped when the
// block is freed (MyGlobalFreeMem), so a new picture in the same block never
// meets the copies of the old. The picture's pixels must not change while it
// has copies (an export's decoded pictures do not).
//
// Thread: any.

#include "imaging/PackedDIB.h"
#include "imaging/ShrinkFilter.h"

#include <cstdint>
#include <memory>

namespace vistrel {

/// `picture` smoothed by `filter`, made now or kept from before; null when
/// the filter needs nothing or the copy could not be made (no memory).
std::shared_ptr<const PackedDIB> ShrinkCopy(const PackedDIB* picture, ShrinkFilter filter);

/// Drops every kept copy (those in use live on with their users).
void ForgetShrinkCopies();

/// The copies kept now, and the bytes they hold.
int32_t ShrinkCopyCount();
int64_t ShrinkCopyBytes();

/// The budget of bytes for the kept copies (default 384 MB); a copy larger
/// than the budget is made and handed out but not kept.
void SetShrinkCopyBudget(int64_t bytes);

} // namespace vistrel
