#pragma once
// Measures of an exported film that the export benchmarks compare between
// the program and ffmpeg: the video bit rate and the steadiness of a pan.

#include "../BenchTools.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::bench {

// The video bit rate of a file: its video packets' bytes over its length.
inline int64_t VideoBitRate(const std::string& path, double seconds)
{
    std::string sizes;
    if (!RunToolCapture({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of",
                            "csv=p=0", path },
            sizes))
        return 0;
    std::istringstream lines(sizes);
    int64_t bytes = 0, n = 0;
    while (lines >> n)
        bytes += n;
    return int64_t(double(bytes) * 8 / seconds);
}

// The variation of the frame-to-frame displacement along x of consecutive
// grey `frames` (phase correlation): its standard deviation in percent of
// its mean; the mean in pixels per frame. -1 for fewer than three frames.
inline double PanVariation(const std::vector<cv::Mat>& frames, double& mean)
{
    mean = 0;
    if (frames.size() < 3)
        return -1;
    cv::Mat window;
    cv::createHanningWindow(window, frames[0].size(), CV_64F);
    std::vector<double> shifts;
    for (size_t i = 1; i < frames.size(); ++i)
        shifts.push_back(cv::phaseCorrelate(frames[i - 1], frames[i], window).x);
    for (double s : shifts)
        mean += s / double(shifts.size());
    double var = 0;
    for (double s : shifts)
        var += (s - mean) * (s - mean) / double(shifts.size());
    return std::sqrt(var) / std::abs(mean) * 100;
}

} // namespace vistrel::bench
