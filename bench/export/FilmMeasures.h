#pragma once
// Measures of an exported film that the export benchmarks compare between
// the program and ffmpeg: the video bit rate and the evenness of a pan.

#include "../BenchTools.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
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

// How evenly a pan moves, measured on uncoded frames (the frames a program
// hands its encoder): coding noise at 1 to 2 Mbit/s shifts a frame's
// apparent position by a tenth of a pixel and more, as much as a slow pan
// moves in a frame, so a measure on the coded film says more about the coder
// than about the pan.
//
// Each frame's position along x is measured against the first frame of the
// run with sub-pixel precision: phase correlation for the whole pixels, then
// the enhanced correlation coefficient (OpenCV's findTransformECC, a
// translation refined by Gauss-Newton on the image gradients, precise to
// about a thousandth of a pixel on clean pictures) of the middle of the first
// frame within the other. An even pan puts the positions on a straight line.
// From the positions:
// - the mean step, pixels per frame;
// - the frame-to-frame variation: the standard deviation of the steps
//   between consecutive frames, in percent of their mean;
// - the span variation: the same of the displacement over `span` frames,
//   which says how even the motion is over a fifth of a second, where a
//   frame-to-frame figure of a pan of a sixth of a pixel a frame holds the
//   measure's own noise too;
// - the largest distance of a frame's position from the straight line
//   fitted through all of them, in pixels.
struct PanEvenness {
    double step = 0;
    double frameVariation = -1;
    double spanVariation = -1;
    double largestDeviation = 0;
};

// The positions along x of grey `frames` (CV_8U, one size) against the
// first, in pixels.
inline std::vector<double> PanPositions(const std::vector<cv::Mat>& frames)
{
    std::vector<double> positions;
    if (frames.empty())
        return positions;
    cv::Mat first;
    frames[0].convertTo(first, CV_32F);
    int const margin = std::min(first.cols, first.rows) / 8;
    cv::Rect const middle(margin, margin, first.cols - 2 * margin, first.rows - 2 * margin);
    cv::Mat const templ = first(middle).clone();
    cv::Mat window;
    cv::createHanningWindow(window, first.size(), CV_32F);
    for (const cv::Mat& frame : frames) {
        cv::Mat f;
        frame.convertTo(f, CV_32F);
        cv::Point2d const rough = cv::phaseCorrelate(first, f, window);
        cv::Mat warp = (cv::Mat_<float>(2, 3) << 1, 0, float(margin + rough.x), 0, 1, float(margin + rough.y));
        try {
            cv::findTransformECC(templ, f, warp, cv::MOTION_TRANSLATION,
                cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 1e-6), cv::noArray(), 1);
            positions.push_back(double(warp.at<float>(0, 2)) - margin);
        } catch (const cv::Exception&) {
            positions.push_back(rough.x);
        }
    }
    return positions;
}

inline PanEvenness MeasurePan(const std::vector<double>& p, int span)
{
    PanEvenness e;
    size_t const n = p.size();
    if (n < size_t(span) + 2)
        return e;
    auto variation = [](const std::vector<double>& v, double& mean) {
        mean = 0;
        for (double x : v)
            mean += x / double(v.size());
        double var = 0;
        for (double x : v)
            var += (x - mean) * (x - mean) / double(v.size());
        return std::abs(mean) > 0 ? std::sqrt(var) / std::abs(mean) * 100 : -1;
    };
    std::vector<double> steps, spans;
    for (size_t i = 1; i < n; ++i)
        steps.push_back(p[i] - p[i - 1]);
    for (size_t i = 0; i + size_t(span) < n; ++i)
        spans.push_back((p[i + size_t(span)] - p[i]) / span);
    double spanMean = 0;
    e.frameVariation = variation(steps, e.step);
    e.spanVariation = variation(spans, spanMean);
    e.step = std::abs(e.step);
    // Least squares line through (i, p[i]).
    double si = 0, sp = 0, sii = 0, sip = 0;
    for (size_t i = 0; i < n; ++i) {
        si += double(i);
        sp += p[i];
        sii += double(i) * double(i);
        sip += double(i) * p[i];
    }
    double const slope = (double(n) * sip - si * sp) / (double(n) * sii - si * si);
    double const offset = (sp - slope * si) / double(n);
    for (size_t i = 0; i < n; ++i)
        e.largestDeviation = std::max(e.largestDeviation, std::abs(p[i] - (offset + slope * double(i))));
    return e;
}

} // namespace vistrel::bench
