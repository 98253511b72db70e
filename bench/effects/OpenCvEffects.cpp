/*
 * Maps effect names to OpenCV operations that turn a picture into its processed form.
 * FindOpenCvEffect looks a name up in a table that Operations builds on first use and keeps until
 * the program ends. The operations share the caller's OpenCvScratch, which holds intermediate
 * pictures, the swirl's maps and the previous frame, so results can depend on earlier calls with
 * the same scratch. OpenCvEffectReadsOriginal tells the caller which names ignore the layer's
 * incoming pixels.
 */
#include "OpenCvEffects.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace vistrel::bench {

namespace {

    // Evaluates f once for every byte value and clamps the result to 0..255 before the cast, which
    // would otherwise wrap: a brightness of 250 + 40 = 290 becomes 255, not 34.
    cv::Mat ByteTable(const std::function<int(int)>& f)
    {
        cv::Mat table(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            table.at<uint8_t>(i) = uint8_t(std::clamp(f(i), 0, 255));
        return table;
    }

    // A one-channel table is applied to each colour channel alike.
    void Lut(cv::Mat& layer, const cv::Mat& table) { cv::LUT(layer, table, layer); }

    // Box filter: the weights are 1 / (size * size), 0.04 each for size 5, and sum to 1, so flat
    // areas keep their brightness. Edge pixels are repeated outwards, which keeps the border from
    // darkening. The result goes through s.other, whose memory is reused while the picture size
    // stays the same.
    void Filter(cv::Mat& layer, OpenCvScratch& s, int size)
    {
        cv::Mat const kernel = cv::Mat::ones(size, size, CV_32F) / float(size * size);
        cv::filter2D(layer, s.other, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        s.other.copyTo(layer);
    }

    // The warp effects stand beside a remap of the whole picture through the
    // maps of a swirl (nearest pixel). The maps are made once per size with
    // the library's own vector arithmetic: each pixel's offset from the
    // middle to polar form, the angle turned by 0.002 per pixel of radius,
    // and back.
    void Swirl(cv::Mat& layer, const cv::Mat& original, OpenCvScratch& s)
    {
        // The maps depend on the picture's size alone, so later frames of the same size skip this
        // step and pay for the remap only.
        if (s.mapX.size() != original.size()) {
            cv::Mat dx(1, original.cols, CV_32F), dy(original.rows, 1, CV_32F);
            for (int c = 0; c < original.cols; ++c)
                dx.at<float>(c) = float(c - original.cols / 2.0);
            for (int r = 0; r < original.rows; ++r)
                dy.at<float>(r) = float(r - original.rows / 2.0);
            // One row of column offsets and one column of row offsets are repeated to full size,
            // giving every pixel its x and y distance from the middle.
            cv::Mat x = cv::repeat(dx, original.rows, 1), y = cv::repeat(dy, 1, original.cols);
            cv::Mat radius, angle;
            cv::cartToPolar(x, y, radius, angle);
            // Angles are in radians: a pixel 500 away from the middle is turned by 1 radian, while
            // the middle itself stays put.
            angle += 0.002 * radius;
            cv::polarToCart(radius, angle, s.mapX, s.mapY);
            // Back from offsets around the middle to picture coordinates, which remap expects.
            s.mapX += original.cols / 2.0;
            s.mapY += original.rows / 2.0;
        }
        // The maps say where each output pixel is fetched from. Positions outside the original
        // come out black, the default border of remap.
        cv::remap(original, layer, s.mapX, s.mapY, cv::INTER_NEAREST);
    }

    // The tables and the map are function statics, so they are built once and the lambdas can use
    // the tables without capturing them. The tables stand before the map, so they are ready before
    // any operation can run.
    std::map<std::string, OpenCvEffect> const& Operations()
    {
        static cv::Mat const brightnessTable = ByteTable([](int b) { return b + 40; });
        // Stretches values around 128 by 1.5: 200 becomes 236, while 42 and below end at 0 and 213
        // and above at 255.
        static cv::Mat const contrastTable = ByteTable([](int b) { return (b - 128) * 3 / 2 + 128; });
        // An exponent below 1 lifts the dark and middle tones: 64 becomes 96, while 0 and 255
        // stay.
        static cv::Mat const gammaTable = ByteTable([](int b) { return int(255 * std::pow(b / 255.0, 0.7)); });
        // Keeps the top three bits and sets the lower five, giving eight levels from 31 to 255:
        // 100 becomes 127.
        static cv::Mat const quantizeTable = ByteTable([](int b) { return (b & 224) + 31; });
        static cv::Mat const thresholdTable = ByteTable([](int b) { return b >= 128 ? 255 : 0; });
        static cv::Mat const solarizeTable = ByteTable([](int b) { return b > 128 ? 255 - b : b; });
        // Integer division first, so values drop to the lower multiple of 32: 100 becomes 96 and
        // 255 becomes 224.
        static cv::Mat const posterizeTable = ByteTable([](int b) { return b / 32 * 32; });
        // Multiplies before dividing to keep precision; 255 becomes 126, just under half.
        static cv::Mat const scaleTable = ByteTable([](int b) { return b * 127 / 256; });
        static std::map<std::string, OpenCvEffect> const operations = {
            { "None", [](cv::Mat&, const cv::Mat&, OpenCvScratch&) {} },
            { "Fade", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, scaleTable); } },
            { "BlendOriginal",
                [](cv::Mat& l, const cv::Mat& o, OpenCvScratch&) {
                    // Fills l from o before the blend reads it, which is why the layer may arrive
                    // empty.
                    cv::bitwise_not(o, l);
                    cv::addWeighted(o, 0.5, l, 0.5, 0, l);
                } },
            { "Inverse", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { cv::bitwise_not(l, l); } },
            { "QuantizeWeak", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, quantizeTable); } },
            { "QuantizeStrong", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, thresholdTable); } },
            { "ColourShift1",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // Pairs of source and target channel: green goes to blue, red to green and
                    // blue to red, so BGR (10, 20, 30) becomes (20, 30, 10).
                    int const from_to[] = { 1, 0, 2, 1, 0, 2 };
                    // mixChannels needs its target allocated beforehand; a separate one keeps
                    // channels from being overwritten before they are read.
                    s.other.create(l.size(), l.type());
                    cv::mixChannels(&l, 1, &s.other, 1, from_to, 3);
                    s.other.copyTo(l);
                } },
            { "ColourShift3",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) {
                    // The scalar is in BGR order: blue and green keep bits 4 to 6, red keeps its
                    // top three bits.
                    cv::bitwise_and(l, cv::Scalar(0x70, 0x70, 0xE0), l);
                } },
            { "Brightness", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, brightnessTable); } },
            { "Contrast", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, contrastTable); } },
            { "Gamma", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, gammaTable); } },
            { "ColourCorrection", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, brightnessTable); } },
            { "ColourBalance",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) {
                    // Rows give the new blue, green and red. The first two sum to 1 and the red
                    // row to 1.3, so a grey of 100 becomes (100, 100, 130).
                    cv::Matx33f const m(0.9f, 0.05f, 0.05f, 0.05f, 0.9f, 0.05f, 0.1f, 0.1f, 1.1f);
                    cv::transform(l, l, m);
                } },
            { "Saturation",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    cv::cvtColor(l, s.hsv, cv::COLOR_BGR2HSV);
                    cv::cvtColor(s.hsv, l, cv::COLOR_HSV2BGR);
                } },
            { "ColorAngle",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    cv::cvtColor(l, s.hsv, cv::COLOR_BGR2HSV);
                    cv::cvtColor(s.hsv, l, cv::COLOR_HSV2BGR);
                } },
            { "Emboss",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    cv::Matx33f const k(-1, -1, 0, -1, 1, 1, 0, 1, 1);
                    cv::filter2D(l, s.other, -1, k, cv::Point(-1, -1), 128);
                    s.other.copyTo(l);
                } },
            { "Solarize", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, solarizeTable); } },
            { "Posterize", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { Lut(l, posterizeTable); } },
            { "Palette",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // The colour map is indexed by brightness, so the picture is reduced to one
                    // channel first; the mapped result has three channels again.
                    cv::cvtColor(l, s.grey, cv::COLOR_BGR2GRAY);
                    cv::applyColorMap(s.grey, l, cv::COLORMAP_JET);
                } },
            { "GreyscaleInverse",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    cv::bitwise_not(l, l);
                    cv::cvtColor(l, s.grey, cv::COLOR_BGR2GRAY);
                    // Back to three channels, so the layer keeps its BGR layout.
                    cv::cvtColor(s.grey, l, cv::COLOR_GRAY2BGR);
                } },
            { "Echo",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // With no frame before, the picture is blended with itself and stays as it is.
                    if (s.previous.empty())
                        l.copyTo(s.previous);
                    cv::addWeighted(l, 0.6, s.previous, 0.4, 0, l);
                    // Stores the blended result, not the incoming frame, so older frames fade out
                    // gradually: after a 100, two frames of 200 give 160 and then 184.
                    l.copyTo(s.previous);
                } },
            { "DifferenceColouring",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    if (s.previous.empty())
                        l.copyTo(s.previous);
                    cv::absdiff(l, s.previous, s.diff);
                    // Saved before the colour map overwrites l, so the next call compares incoming
                    // frames, unlike the echo, which shares this buffer but keeps its output.
                    l.copyTo(s.previous);
                    cv::cvtColor(s.diff, s.grey, cv::COLOR_BGR2GRAY);
                    cv::applyColorMap(s.grey, l, cv::COLORMAP_HOT);
                } },
            { "RowPairSmoothing",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // One pixel wide and two high: each row is averaged with the one above it.
                    cv::blur(l, s.other, cv::Size(1, 2));
                    s.other.copyTo(l);
                } },
            { "Dilate",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) {
                    // An empty kernel means 3 x 3, so seven passes reach 7 pixels each way, like
                    // one 15 x 15 maximum.
                    cv::dilate(l, l, cv::Mat(), cv::Point(-1, -1), 7);
                } },
            { "Erosion",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { cv::erode(l, l, cv::Mat(), cv::Point(-1, -1), 7); } },
            { "Sand", Swirl },
            { "Lense", Swirl },
            { "FishEye", Swirl },
            { "Whirlpool", Swirl },
            { "Blur", [](cv::Mat& l, const cv::Mat&, OpenCvScratch&) { cv::GaussianBlur(l, l, cv::Size(5, 5), 0); } },
            { "BlurSelective", [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) { Filter(l, s, 5); } },
            { "Soften", [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) { Filter(l, s, 3); } },
            { "SoftenSelective", [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) { Filter(l, s, 3); } },
            { "Mosaic",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // Area averaging gives one mean colour per cell, and the nearest-pixel
                    // enlargement keeps the cells' edges hard: 3000 x 2000 shrinks to 120 x 80.
                    cv::resize(l, s.other, cv::Size(l.cols / 25, l.rows / 25), 0, 0, cv::INTER_AREA);
                    cv::resize(s.other, l, l.size(), 0, 0, cv::INTER_NEAREST);
                } },
            { "Contour3x3",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // Depth -1 keeps 8 bits, so negative responses are cut to 0. Aperture 1
                    // selects the plain 3 x 3 kernel of the four direct neighbours.
                    cv::Laplacian(l, s.other, -1, 1);
                    s.other.copyTo(l);
                } },
            { "Contour5x5",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    cv::Laplacian(l, s.other, -1, 5);
                    s.other.copyTo(l);
                } },
            { "ContourHorizontal",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // Derivative in y, which answers to horizontal edges; with 8-bit output, just
                    // those that get brighter downwards remain.
                    cv::Sobel(l, s.other, -1, 0, 1);
                    s.other.copyTo(l);
                } },
            { "ContourVertical",
                [](cv::Mat& l, const cv::Mat&, OpenCvScratch& s) {
                    // Derivative in x, for vertical edges that get brighter to the right.
                    cv::Sobel(l, s.other, -1, 1, 0);
                    s.other.copyTo(l);
                } },
        };
        return operations;
    }

} // namespace

// Must stay in step with Operations: a caller may pass an empty layer for these names, so an
// operation that reads its layer must not be listed here.
bool OpenCvEffectReadsOriginal(const std::string& name)
{
    return name == "BlendOriginal" || name == "Sand" || name == "Lense" || name == "FishEye" || name == "Whirlpool";
}

// The pointer refers into the static map, so it stays valid and the caller must not free it. Names
// are matched exactly, including case.
const OpenCvEffect* FindOpenCvEffect(const std::string& name)
{
    auto const it = Operations().find(name);
    return it == Operations().end() ? nullptr : &it->second;
}

} // namespace vistrel::bench
