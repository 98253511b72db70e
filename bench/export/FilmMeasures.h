#pragma once
// Measures of an exported film that the export benchmarks compare between
// the program and ffmpeg: the video bit rate and the evenness of a pan.

#include "../BenchTools.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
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
// run with sub-pixel precision (PanPositions), over one region of the frame
// (PanRegion: the band of rows with the most detail along x, the same for
// every program measured). An even pan puts the positions on a straight
// line. What a viewer sees as uneven motion is the spread of the steps from
// one frame to the next; the measure's own floor is that spread on a perfect
// pan of the same photo (PerfectPan: the frames resampled from the photo at
// the exact positions, rounded to 8 bits as an export must round them).
// From the positions:
// - the mean step, pixels per frame;
// - the frame-to-frame variation: the standard deviation of the steps
//   between consecutive frames, in percent of their mean;
// - the span variation: the same of the displacement over `span` frames
//   (how even the motion is over a fifth of a second);
// - the largest distance of a frame's position from the straight line
//   fitted through all of them, in pixels.
struct PanEvenness {
    double step = 0;
    double frameVariation = -1;
    double spanVariation = -1;
    double largestDeviation = 0;
};

// The measure smooths every frame by a Gaussian of this radius (pixels)
// first: what lies near the frame's Nyquist frequency is the part of a
// picture that sampling folds (a detail finer than two pixels does not move
// with the picture from one frame to the next), so it would tell of the
// sampling, not of the motion.
constexpr double kPanSmoothing = 1.0;

// The band of rows of `frame` (grey) with the most detail along x, a quarter
// of its height, within columns `columns`: where the measure finds a shift
// best. Rows near the top and bottom edges are left out.
inline cv::Rect PanRegion(const cv::Mat& frame, cv::Range columns)
{
    cv::Mat f, gx;
    frame.convertTo(f, CV_64F);
    cv::GaussianBlur(f, f, cv::Size(0, 0), kPanSmoothing, kPanSmoothing, cv::BORDER_REPLICATE);
    cv::Sobel(f, gx, CV_64F, 1, 0, 1, 0.5);
    gx = gx.colRange(columns);
    std::vector<double> energy(size_t(f.rows), 0);
    for (int y = 0; y < f.rows; ++y)
        energy[size_t(y)] = gx.row(y).dot(gx.row(y));
    int const height = std::max(8, f.rows / 4), edge = 8;
    int best = edge;
    double bestSum = -1;
    for (int y = edge; y + height <= f.rows - edge; ++y) {
        double sum = 0;
        for (int i = y; i < y + height; ++i)
            sum += energy[size_t(i)];
        if (sum > bestSum)
            bestSum = sum, best = y;
    }
    return { columns.start, best, columns.size(), height };
}

// The positions along x of grey `frames` (one size) against the first, in
// pixels, over `region`: whole pixels by phase correlation (over the
// region's rows), then a least
// squares fit on the gradient (Lucas and Kanade), iterated until it moves
// less than 1e-6 px. The first frame is moved by a band-limited shift: its
// rows, smoothed and mirrored at both ends (so that a row's ends meet
// without a jump), shifted in the Fourier domain, the gradient taken there
// too. A short interpolation kernel bends a measured shift towards whole or
// half pixels by a few thousandths of a pixel, as much as the unevenness
// sought; this shift is exact for the smoothed picture. `region` must keep
// clear of the frame's left and right edges by the pan's whole travel.
inline std::vector<double> PanPositions(const std::vector<cv::Mat>& frames, cv::Rect region)
{
    std::vector<double> positions;
    if (frames.empty())
        return positions;
    auto smooth = [](const cv::Mat& m) {
        cv::Mat f, g;
        m.convertTo(f, CV_64F);
        cv::GaussianBlur(f, g, cv::Size(0, 0), kPanSmoothing, kPanSmoothing, cv::BORDER_REPLICATE);
        return g;
    };
    cv::Mat const first = smooth(frames[0]);
    int const width = first.cols, n = 2 * width;
    cv::Mat mirrored(region.height, n, CV_64F);
    for (int y = 0; y < region.height; ++y) {
        const double* from = first.ptr<double>(region.y + y);
        double* to = mirrored.ptr<double>(y);
        for (int x = 0; x < width; ++x)
            to[x] = to[n - 1 - x] = from[x];
    }
    cv::Mat spectrum;
    cv::dft(mirrored, spectrum, cv::DFT_ROWS | cv::DFT_COMPLEX_OUTPUT);
    using Complex = std::complex<double>;
    std::vector<Complex> turn(static_cast<size_t>(n)), slope(static_cast<size_t>(n));
    cv::Mat moved(spectrum.size(), CV_64FC2), moving(spectrum.size(), CV_64FC2), value, gradient;
    // The first frame's rows moved right by d, and their slope along x,
    // within the region.
    auto move = [&](double d) {
        for (int k = 0; k < n; ++k) {
            double const w = 2 * M_PI * (k <= n / 2 ? k : k - n) / n;
            turn[size_t(k)] = 2 * k == n ? Complex(std::cos(w * d), 0) : std::polar(1.0, -w * d);
            slope[size_t(k)] = 2 * k == n ? Complex(0, 0) : turn[size_t(k)] * Complex(0, w);
        }
        for (int y = 0; y < spectrum.rows; ++y) {
            const Complex* s = spectrum.ptr<Complex>(y);
            Complex* a = moved.ptr<Complex>(y);
            Complex* b = moving.ptr<Complex>(y);
            for (int k = 0; k < n; ++k) {
                a[k] = s[k] * turn[size_t(k)];
                b[k] = s[k] * slope[size_t(k)];
            }
        }
        cv::dft(moved, value, cv::DFT_ROWS | cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        cv::dft(moving, gradient, cv::DFT_ROWS | cv::DFT_INVERSE | cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        cv::Rect const columns(region.x, 0, region.width, region.height);
        value = value(columns);
        gradient = gradient(columns);
    };
    cv::Rect const band(0, region.y, width, region.height);
    cv::Mat window;
    cv::createHanningWindow(window, band.size(), CV_64F);
    for (const cv::Mat& frame : frames) {
        cv::Mat const f = smooth(frame);
        // Started by phase correlation, which a pan moving in whole-pixel
        // jumps does not mislead (copies: OpenCV's phase correlation applies
        // the window in place).
        double d = cv::phaseCorrelate(first(band).clone(), f(band).clone(), window).x;
        if (!std::isfinite(d))
            d = positions.empty() ? 0 : positions.back();
        cv::Mat const seen = f(region);
        for (int i = 0; i < 30; ++i) {
            move(d);
            double const gg = gradient.dot(gradient);
            if (!(gg > 0))
                break;
            // f(x) = first(x - d - delta) = moved(x) - delta gradient(x).
            double const delta = -cv::Mat(seen - value).dot(gradient) / gg;
            d += delta;
            if (std::abs(delta) < 1e-6)
                break;
        }
        positions.push_back(d);
    }
    return positions;
}

// A perfect pan: grey `photo` stretched to `placedWidth` x `placedHeight`
// frame pixels, seen in frames of `width` x `height` with the picture's top
// edge at `top` and its left edge at `lefts[i]` in frame i, each frame
// resampled from the photo at that exact position (a Lanczos kernel of 4
// lobes, widened by the shrink) and rounded to 8 bits. Only `rows` are drawn
// (the rest stays black).
inline std::vector<cv::Mat> PerfectPan(const cv::Mat& photo, int width, int height, double placedWidth,
    double placedHeight, double top, const std::vector<double>& lefts, cv::Range rows)
{
    constexpr int kLobes = 4;
    struct Taps {
        int first = 0;
        std::vector<double> weights;
    };
    // Output pixel i of n, the picture's edge at `origin` and `placed` wide,
    // from `source` pixels.
    auto taps = [](int n, int source, double origin, double placed) {
        double const scale = source / placed, widen = std::max(1.0, scale);
        std::vector<Taps> out(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double const at = (i - origin + 0.5) * scale - 0.5;
            Taps& t = out[size_t(i)];
            t.first = int(std::floor(at - kLobes * widen));
            int const last = int(std::ceil(at + kLobes * widen));
            double sum = 0;
            for (int s = t.first; s <= last; ++s) {
                double const x = (at - s) / widen, px = M_PI * x;
                double w = 0;
                if (std::abs(x) < 1e-12)
                    w = 1;
                else if (std::abs(x) < kLobes)
                    w = kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
                t.weights.push_back(w);
                sum += w;
            }
            for (double& w : t.weights)
                w /= sum;
        }
        return out;
    };
    cv::Mat source;
    photo.convertTo(source, CV_64F);
    std::vector<Taps> const down = taps(height, source.rows, top, placedHeight);
    cv::Mat across(height, source.cols, CV_64F, cv::Scalar(0));
    for (int y = rows.start; y < rows.end; ++y)
        for (size_t j = 0; j < down[size_t(y)].weights.size(); ++j) {
            int const s = std::clamp(down[size_t(y)].first + int(j), 0, source.rows - 1);
            across.row(y) += down[size_t(y)].weights[j] * source.row(s);
        }
    std::vector<cv::Mat> frames;
    for (double left : lefts) {
        std::vector<Taps> const along = taps(width, source.cols, left, placedWidth);
        cv::Mat frame(height, width, CV_8U, cv::Scalar(0));
        for (int y = rows.start; y < rows.end; ++y) {
            const double* in = across.ptr<double>(y);
            uint8_t* out = frame.ptr<uint8_t>(y);
            for (int x = 0; x < width; ++x) {
                Taps const& t = along[size_t(x)];
                double v = 0;
                for (size_t j = 0; j < t.weights.size(); ++j)
                    v += t.weights[j] * in[std::clamp(t.first + int(j), 0, source.cols - 1)];
                out[x] = cv::saturate_cast<uint8_t>(v);
            }
        }
        frames.push_back(frame);
    }
    return frames;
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
