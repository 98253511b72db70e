/*
 * Allocates an export job's zeroed pixel buffers and lends the job raw pointers into them, so this
 * object must outlive the job's use of them.
 */
#include "media/export/ExportJobBuffers.h"

#include "media/export/ExportRenderLoop.h"

namespace vistrel {

void ExportJobBuffers::Attach(VideoExportJob& job, int32_t width, int32_t height, bool fields)
{
    job.size24 = ExportBuffer24Bytes(width, height);
    job.size8 = ExportBuffer8Bytes(width, height);
    job.sizeYuy2 = ExportBufferYuy2Bytes(width, height);
    frame24.assign(size_t(job.size24), 0);
    work24a.assign(size_t(job.size24), 0);
    work24b.assign(size_t(job.size24), 0);
    mask8.assign(size_t(job.size8), 0);
    yuy2.assign(size_t(job.sizeYuy2), 0);
    // Taken only after every assign, which may move the storage.
    job.frame24 = frame24.data();
    job.work24a = work24a.data();
    job.work24b = work24b.data();
    job.mask8 = mask8.data();
    job.frameYuy2 = yuy2.data();
    field.clear();
    // Null makes ComposeExportFramesAhead request one time per frame instead of two.
    job.fieldBuffer = nullptr;
    if (fields) {
        field.assign(size_t(job.size24), 0);
        job.fieldBuffer = field.data();
    }
}

} // namespace vistrel
