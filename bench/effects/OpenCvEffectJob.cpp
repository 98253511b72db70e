// opencv_picfx_job: the peer of vistrel_picfx_job, the same job as a skilled
// OpenCV user writes it, as one process:
//
//   opencv_picfx_job EFFECT PHOTO.jpg OUTPUT.bmp
//
// - cv::imread(path, cv::IMREAD_COLOR): the library's JPEG reader, 8-bit
//   BGR, the picture as it is stored (the benchmark's photos carry no Exif
//   orientation, so the reader's turning does nothing on either side);
// - for each of kEffectFrames frames, a fresh copy of the picture read and
//   the OpenCV operation of OpenCvEffects.h for the effect on it, on one thread
//   (cv::setNumThreads(1)): the program's effects run on the thread that
//   composes the frame, one frame per thread, so the peer gets one core too;
// - cv::imwrite(path.bmp): the same 24-bit Windows bitmap the program
//   writes, uncompressed on both sides, so that writing costs the same and
//   the two pictures can be compared byte for byte (the last frame).
//
// Exit code 0 when the bitmap was written.

#include "OpenCvEffects.h"
#include "PictureEffectSetups.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    const vistrel::bench::OpenCvEffect* effect = argc == 4 ? vistrel::bench::FindOpenCvEffect(argv[1]) : nullptr;
    if (!effect) {
        std::fprintf(stderr, "usage: opencv_picfx_job EFFECT PHOTO.jpg OUTPUT.bmp\n");
        return 2;
    }
    cv::setNumThreads(1);
    cv::Mat original = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (original.empty()) {
        std::fprintf(stderr, "%s could not be read\n", argv[2]);
        return 1;
    }
    // In place, as the program works on its picture; the blend with the
    // original and the warps write a new picture from the one read.
    bool const readsOriginal = vistrel::bench::OpenCvEffectReadsOriginal(argv[1]);
    vistrel::bench::OpenCvScratch scratch;
    cv::Mat layer;
    for (int i = 0; i < vistrel::bench::kEffectFrames; ++i) {
        layer = readsOriginal ? cv::Mat() : original.clone();
        (*effect)(layer, original, scratch);
    }
    return cv::imwrite(argv[3], layer) ? 0 : 1;
}
