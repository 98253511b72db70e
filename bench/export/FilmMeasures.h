#pragma once
// Measures of an exported film that the export benchmarks compare between
// the program and ffmpeg: the video bit rate and the evenness of a pan.

#include "../BenchTools.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
// run with sub-pixel precision (PanPositions). An even pan puts the
// positions on a straight line. The measure's own floor, on a perfect pan
// (its frames moved by windowed sinc and rounded to 8 bits, 0.18 px a frame
// at DVD size): on the made plasma photo 0.7 % frame to frame, 0.09 % over
// five frames, 0.002 px off the line; on the export's photographs 0.6 to
// 9.4 % frame to frame, 1.29 % on the pan's photo (the smooth and blurred
// areas of a real photograph give it little to go by). A pan drawn by linear interpolation reads
// more frame to frame: its apparent speed swings with the fraction of a
// pixel it stands at (a picture placed at a quarter pixel looks placed a
// little less far), by a few thousandths of a pixel that even out
// within a pixel's travel.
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

// `picture` moved right by `shift` pixels (any fraction): whole pixels by
// copying, the fraction by windowed sinc interpolation (lanczos, 8 lobes,
// weights normalised), so that a measured shift is not bent towards whole
// or half pixels as a short interpolation kernel would bend it.
inline cv::Mat ShiftedAcross(const cv::Mat& picture, double shift)
{
    double const whole = std::floor(shift), fraction = shift - whole;
    constexpr int kLobes = 8;
    cv::Mat kernel(1, 2 * kLobes, CV_64F);
    double sum = 0;
    for (int c = 0; c < 2 * kLobes; ++c) {
        // Tap c reads the pixel c - kLobes from the target: the value at
        // x - fraction is the sum over n of in(n) L(x - fraction - n).
        double const x = double(c - kLobes) + fraction;
        double const px = M_PI * x;
        double const w = std::abs(x) < 1e-12 ? 1.0 : std::sin(px) / px * std::sin(px / kLobes) / (px / kLobes);
        kernel.at<double>(0, c) = w;
        sum += w;
    }
    kernel /= sum;
    cv::Mat out;
    // filter2D correlates: out(x) = sum over k of kernel(k) in(x + k - anchor).
    cv::filter2D(picture, out, CV_64F, kernel, cv::Point(kLobes, 0), 0, cv::BORDER_REPLICATE);
    cv::Mat moved;
    cv::Matx23d const move(1, 0, whole, 0, 1, 0);
    cv::warpAffine(out, moved, move, out.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return moved;
}

// The positions along x of grey `frames` (CV_8U, one size) against the
// first, in pixels: whole pixels by phase correlation, then refined by
// least squares on the gradient (Lucas and Kanade) over the frame's middle,
// the first frame moved by the estimate each time. Both are smoothed first
// (Gaussian, 1.5 pixels), so that the measure follows the picture's content
// rather than its grain.
inline std::vector<double> PanPositions(const std::vector<cv::Mat>& frames)
{
    std::vector<double> positions;
    if (frames.empty())
        return positions;
    auto smooth = [](const cv::Mat& m) {
        cv::Mat f, g;
        m.convertTo(f, CV_64F);
        cv::GaussianBlur(f, g, cv::Size(0, 0), 1.5, 1.5, cv::BORDER_REPLICATE);
        return g;
    };
    cv::Mat const first = smooth(frames[0]);
    int const margin = std::min(first.cols, first.rows) / 8;
    cv::Rect const middle(margin, margin, first.cols - 2 * margin, first.rows - 2 * margin);
    cv::Mat window;
    cv::createHanningWindow(window, first.size(), CV_64F);
    double previous = 0;
    for (const cv::Mat& frame : frames) {
        cv::Mat const f = smooth(frame);
        // (Copies: OpenCV's phase correlation applies the window in place.)
        double d = cv::phaseCorrelate(first.clone(), f.clone(), window).x;
        if (!std::isfinite(d) || std::abs(d - previous) > 4)
            d = previous;
        for (int i = 0; i < 8; ++i) {
            cv::Mat const moved = ShiftedAcross(first, d);
            cv::Mat gradient;
            cv::Sobel(moved, gradient, CV_64F, 1, 0, 3, 1.0 / 8);
            cv::Mat const g = gradient(middle), r = f(middle) - moved(middle);
            double const gg = g.dot(g);
            if (!(gg > 0))
                break;
            // f(x) = first(x - d - delta) = moved(x) - delta g(x).
            double const delta = -r.dot(g) / gg;
            d += delta;
            if (std::abs(delta) < 1e-5)
                break;
        }
        positions.push_back(d);
        previous = d;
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
