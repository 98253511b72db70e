/*
 * Makes the input for writer tests and reads back what was written: synthetic frames, a tone and
 * the matching format headers go into a writer, and ffprobe's text output is parsed to judge the
 * resulting file. Picture and sound depend only on the arguments, so each run feeds the same data.
 */
#include "media/writers/tests/WriterTestSupport.h"

#include "media/tests/MediaFixtures.h"

#include <cmath>
#include <sstream>

namespace vistrel::testing {

PackedDIB* MakeMovingFrame(int32_t width, int32_t height, int32_t index)
{
    PackedDIB* dib = AllocClearedFrameDIB(width, height, 24);
    if (!dib)
        return nullptr;
    uint8_t* bits = PackedDIBPixels(dib);
    int64_t const stride = DIBRowStride(width, 24);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Each channel wraps at 256: at x 100 and index 60 blue is 280, stored as 24. One step
            // of the index moves the blue ramp three pixels to the left.
            uint8_t* p = bits + y * stride + 3 * x;
            p[0] = static_cast<uint8_t>(x + 3 * index);
            p[1] = static_cast<uint8_t>(y * 2 + index);
            p[2] = static_cast<uint8_t>((x ^ y) + 5 * index);
        }
    return dib;
}

std::vector<int16_t> MakeTone(int64_t start, int32_t count, int32_t rate)
{
    std::vector<int16_t> samples(size_t(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        // The phase follows the absolute sample position, so a block of 1764 samples from 0 and
        // the next from 1764 join without a jump.
        auto const v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * double(start + i) / rate));
        samples[2 * size_t(i)] = v;
        samples[2 * size_t(i) + 1] = v;
    }
    return samples;
}

std::filesystem::path ScratchFolder(const std::string& name)
{
    std::filesystem::path const folder = std::filesystem::path(MediaFixtureFolder()) / "writers" / name;
    // Clears what an earlier run left behind; a second call with the same name therefore deletes
    // the first call's files.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string ProbeStream(const std::string& path, const std::string& stream, const std::string& entries,
                        bool countFrames)
{
    QStringList arguments { "-v", "error", "-select_streams", QString::fromStdString(stream) };
    if (countFrames)
        arguments << "-count_frames";
    arguments << "-show_entries" << QString::fromStdString("stream=" + entries) << "-of"
              << "default=noprint_wrappers=1" << QString::fromStdString(path);
    return RunTool("ffprobe", arguments);
}

std::string ProbeValue(const std::string& output, const std::string& key)
{
    std::istringstream lines(output);
    std::string line;
    // Matching at the line's start and up to the equals sign keeps the key width from hitting
    // coded_width=320; the first matching line wins.
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

std::vector<int64_t> ProbeKeyFrames(const std::string& path)
{
    std::string const out = RunTool("ffprobe", { "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "frame=key_frame", "-of", "csv=p=0",
                                                 QString::fromStdString(path) });
    std::vector<int64_t> keys;
    std::istringstream lines(out);
    std::string line;
    int64_t index = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line == " ")
            continue;
        if (line[0] == '1')
            keys.push_back(index);
        ++index;
    }
    return keys;
}

WAVEFORMATEX PcmFormat(uint32_t rate, uint16_t channels)
{
    WAVEFORMATEX f;
    f.wFormatTag = 1;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<uint16_t>(2 * channels);
    // Reads nBlockAlign, so it has to be set first: 44100 Hz stereo gives 4 bytes a sample frame
    // and 176400 a second.
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

win::BITMAPINFOHEADER RgbFrameFormat(int32_t width, int32_t height)
{
    win::BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    h.biCompression = win::BI_RGB;
    h.biSizeImage = static_cast<win::DWORD>(DIBRowStride(width, 24) * height);
    return h;
}

} // namespace vistrel::testing
