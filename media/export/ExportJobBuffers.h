#pragma once
// The frame buffers a job needs for a frame of the writer's size: the four
// 24-bit buffers, the 8-bit mask, the YUY2 buffer and, for output made of
// two fields, the field buffer. Whoever fills a job owns them.

#include "media/export/VideoExportJob.h"

#include <cstdint>
#include <vector>

namespace vistrel {

struct ExportJobBuffers {
    std::vector<uint8_t> frame24, work24a, work24b, mask8, yuy2, field;

    /// Allocates the buffers for `width` x `height` and puts them and their
    /// sizes into `job`; the field buffer only with `fields`.
    void Attach(VideoExportJob& job, int32_t width, int32_t height, bool fields);
};

} // namespace vistrel
