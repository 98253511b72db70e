// Fills the shipped transition folder beside the built plug-ins: the
// alpha-matte transition videos (uncompressed 24-bit AVI, 25 grey frames at
// 25 frames per second: black shows picture A, white picture B, the white
// area growing frame by frame) and the side pictures the file list shows
// for each transition ("Icons/<name>.jpg", and "Icons/_default_.jpg"): the
// skin's two dummy pictures mixed halfway by the plug-in itself or through
// the matte at the same point, in a thin frame of the skin's lines.
//
// Usage: vistrel_generate_transitions <transition folder> <skin Bitmaps folder>

#include "video/transitions/plugins/VideoFxAbi.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kMatteWidth = 160;
constexpr int kMatteHeight = 120;
constexpr int kMatteFrames = 25;
// Width of the grey band between black and white, measured in the same 0 to 1 scale as a pixel's
// order. MatteLevel divides by it, so it must stay above 0.
constexpr double kSoftEdge = 0.08;
constexpr int kSideWidth = 120;
constexpr int kSideHeight = 90;

// Where each pixel turns from A to B: 0 first, 1 last (x, y in 0..1).
struct Matte {
    const char* name;
    std::function<double(double x, double y)> order;
};

// Each order has to stay within 0 to 1, or some pixels would not be black in the first frame and
// white in the last. Iris scales y by 0.75 for a round hole in a 4:3 picture and divides by the
// centre-to-corner distance, 0.625, so that the corners get 1. Blinds runs from 0 towards 1 six
// times down the picture.
const Matte kMattes[] = {
    { "Iris", [](double x, double y) { return std::hypot(x - 0.5, (y - 0.5) * 0.75) / std::hypot(0.5, 0.375); } },
    { "Clock Wipe",
        [](double x, double y) {
            // With the arguments in this order the angle is 0 straight up and grows clockwise. The
            // right edge's middle gives a quarter turn, 0.25; the left edge's middle gives minus a
            // quarter, which the added full turn makes 0.75.
            double a = std::atan2(x - 0.5, 0.5 - y);
            if (a < 0)
                a += 2 * std::numbers::pi;
            return a / (2 * std::numbers::pi);
        } },
    { "Diagonal Wipe", [](double x, double y) { return (x + y) / 2; } },
    { "Blinds", [](double, double y) { return std::fmod(y * 6, 1.0); } },
};

// The grey level of frame `k` at a pixel of order `o`.
uint8_t MatteLevel(double o, int k)
{
    double const p = double(k) / (kMatteFrames - 1);
    // The progress is stretched by the soft edge so that even order 1 is fully white in the last
    // frame: (1.08 - 1) / 0.08 = 1. In frame 12, p is 0.5, and a pixel of order 0.52 gets (0.54 -
    // 0.52) / 0.08 = 0.25, grey level 64.
    double const v = std::clamp((p * (1 + kSoftEdge) - o) / kSoftEdge, 0.0, 1.0);
    return uint8_t(std::lround(v * 255));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first, as RIFF files need it, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Copies exactly four characters without a terminator, so shorter identifiers such as "AVI " need
// their trailing blank.
void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
// Overwrites a size field written earlier as 0; all four bytes at `at` must already exist.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Bottom-up rows of blue, green, red: the frame `k` of the matte.
std::vector<uint8_t> MatteFrame(const Matte& matte, int k)
{
    // Rows are padded to a multiple of four bytes, as DIB rows must be. 160 pixels take 480 bytes
    // and need no padding, but another width might.
    int const stride = (kMatteWidth * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(size_t(stride) * kMatteHeight, 0);
    for (int y = 0; y < kMatteHeight; ++y)
        for (int x = 0; x < kMatteWidth; ++x) {
            uint8_t const v = MatteLevel(matte.order((x + 0.5) / kMatteWidth, (y + 0.5) / kMatteHeight), k);
            // The top row, y = 0, goes to the last row of the buffer, 119.
            uint8_t* p = &pixels[size_t(kMatteHeight - 1 - y) * stride + size_t(x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    return pixels;
}

// Builds the whole file in memory, because the RIFF and list sizes come before their content: each
// is written as 0 and patched once its content is complete. WriteMatteVideo calls MatteFrame for
// each frame and writes the file in one go at the end.
bool WriteMatteVideo(const Matte& matte, const fs::path& path)
{
    int const stride = (kMatteWidth * 3 + 3) & ~3;
    uint32_t const frameBytes = uint32_t(stride * kMatteHeight);
    std::vector<uint8_t> f;
    PutId(f, "RIFF");
    Put32(f, 0);
    PutId(f, "AVI ");
    PutId(f, "LIST");
    size_t const hdrlSize = f.size();
    Put32(f, 0);
    PutId(f, "hdrl");
    PutId(f, "avih");
    Put32(f, 56);
    // Microseconds per frame, 40000; together with the stream's rate of 25 over scale 1 below it
    // has to match the 25 frames per second.
    Put32(f, 1000000 / 25);
    Put32(f, frameBytes * 25);
    Put32(f, 0);
    Put32(f, 0x10); // has an index
    Put32(f, kMatteFrames);
    Put32(f, 0);
    Put32(f, 1);
    Put32(f, frameBytes);
    Put32(f, kMatteWidth);
    Put32(f, kMatteHeight);
    for (int i = 0; i < 4; ++i)
        Put32(f, 0);
    PutId(f, "LIST");
    size_t const strlSize = f.size();
    Put32(f, 0);
    PutId(f, "strl");
    PutId(f, "strh");
    Put32(f, 56);
    PutId(f, "vids");
    PutId(f, "DIB ");
    Put32(f, 0);
    Put16(f, 0);
    Put16(f, 0);
    Put32(f, 0);
    Put32(f, 1);
    Put32(f, 25);
    Put32(f, 0);
    Put32(f, kMatteFrames);
    Put32(f, frameBytes);
    Put32(f, 0xFFFFFFFF);
    Put32(f, frameBytes);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, kMatteWidth);
    Put16(f, kMatteHeight);
    PutId(f, "strf");
    Put32(f, 40);
    Put32(f, 40);
    Put32(f, kMatteWidth);
    // A positive height declares the rows bottom-up, the order in which MatteFrame stores them.
    Put32(f, kMatteHeight);
    Put16(f, 1);
    Put16(f, 24);
    Put32(f, 0);
    Put32(f, frameBytes);
    for (int i = 0; i < 4; ++i)
        Put32(f, 0);
    // A list size counts what follows the size field itself, hence the 4 taken off. Both header
    // lists are closed here, before "movi" is appended; later bytes would be counted into them.
    Patch32(f, strlSize, uint32_t(f.size() - strlSize - 4));
    Patch32(f, hdrlSize, uint32_t(f.size() - hdrlSize - 4));
    PutId(f, "LIST");
    size_t const moviSize = f.size();
    Put32(f, 0);
    size_t const moviStart = f.size();
    PutId(f, "movi");
    std::vector<uint32_t> offsets;
    for (int k = 0; k < kMatteFrames; ++k) {
        // Index offsets count from the "movi" identifier, not from the start of the file. The
        // first frame is at 4, the second at 4 + 8 + 57600 = 57612. A frame's length is even, so
        // no pad byte is needed between chunks.
        offsets.push_back(uint32_t(f.size() - moviStart));
        PutId(f, "00db");
        Put32(f, frameBytes);
        std::vector<uint8_t> const frame = MatteFrame(matte, k);
        f.insert(f.end(), frame.begin(), frame.end());
    }
    Patch32(f, moviSize, uint32_t(f.size() - moviSize - 4));
    PutId(f, "idx1");
    Put32(f, uint32_t(offsets.size() * 16));
    for (uint32_t offset : offsets) {
        PutId(f, "00db");
        Put32(f, 0x10); // key frame
        Put32(f, offset);
        Put32(f, frameBytes);
    }
    // The outermost size leaves out "RIFF" and the size field, 8 bytes.
    Patch32(f, 4, uint32_t(f.size() - 8));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    return bool(out);
}

// A 24-bit picture as the plug-ins see it.
struct FxPicture {
    explicit FxPicture(const QImage& image)
    {
        QImage const rgb = image.convertToFormat(QImage::Format_RGB888);
        fx.left = fx.top = 0;
        fx.right = fx.width = rgb.width();
        fx.bottom = fx.height = rgb.height();
        fx.rowBytes = (rgb.width() * 3 + 3) & ~3;
        fx.bitsPerPixel = 24;
        pixels.assign(size_t(fx.rowBytes) * fx.height, 0);
        for (int y = 0; y < fx.height; ++y)
            for (int x = 0; x < fx.width; ++x) {
                const uchar* s = rgb.constScanLine(y) + x * 3;
                uint8_t* d = &pixels[size_t(fx.height - 1 - y) * fx.rowBytes + size_t(x) * 3];
                // Qt's RGB888 stores red first, the plug-in's picture blue first, so the outer two
                // bytes change places.
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        fx.pixels = pixels.data();
    }
    QImage ToImage() const
    {
        QImage image(fx.width, fx.height, QImage::Format_RGB888);
        for (int y = 0; y < fx.height; ++y)
            for (int x = 0; x < fx.width; ++x) {
                const uint8_t* s = &pixels[size_t(fx.height - 1 - y) * fx.rowBytes + size_t(x) * 3];
                uchar* d = image.scanLine(y) + x * 3;
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            }
        return image;
    }
    VideoFxImage fx {};
    std::vector<uint8_t> pixels;
};

// The plug-in's mix of A and B at the middle of the effect; null picture
// when the plug-in does not load.
QImage PlugInHalfway(const fs::path& plugIn, const QImage& a, const QImage& b)
{
    void* library = dlopen(plugIn.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    auto entry = reinterpret_cast<VideoFxEntry>(dlsym(library, "xEffect"));
    QImage result;
    if (entry) {
        // The output starts as a copy of B, so its size and row layout are set and its pixels are
        // defined even if the plug-in leaves some unwritten.
        FxPicture pa(a), pb(b), out(b);
        VideoFxCall call {};
        call.imageA = &pa.fx;
        call.imageB = &pb.fx;
        call.output = &out.fx;
        // 35 of 100, the same point that MatteHalfway takes, so that both kinds of side picture
        // show a comparable stage.
        call.position = 35;
        call.length = 100;
        VideoFxCall* pointer = &call;
        // The entry point takes the address of a pointer to the call, not the call itself.
        entry(kVideoFxRender, &pointer);
        // The plug-in may leave its result in one of the inputs: flag 1 means A, 2 means B, other
        // values the output. ToImage copies the pixels, so the result does not depend on these
        // buffers.
        result = (call.resultFlag == 1 ? pa : call.resultFlag == 2 ? pb : out).ToImage();
    }
    dlclose(library);
    return result;
}

QImage MatteHalfway(const Matte& matte, const QImage& a, const QImage& b)
{
    QImage result = a.convertToFormat(QImage::Format_RGB888);
    // B is brought to A's size, since the loop reads both at the same coordinates.
    QImage const other = b.convertToFormat(QImage::Format_RGB888).scaled(result.size());
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            // Integer division gives frame 875 / 100 = 8, so p is 1/3 and the edge lies at 0.36:
            // pixels of order up to 0.28 show B, those from 0.36 on show A.
            int const w = MatteLevel(matte.order((x + 0.5) / result.width(), (y + 0.5) / result.height()),
                kMatteFrames * 35 / 100);
            uchar* d = result.scanLine(y) + x * 3;
            const uchar* s = other.constScanLine(y) + x * 3;
            for (int i = 0; i < 3; ++i)
                d[i] = uchar((d[i] * (255 - w) + s[i] * w + 127) / 255);
        }
    return result;
}

// The side picture: the mix scaled into the tile with a one-pixel frame in
// the skin's line colour.
QImage SidePicture(const QImage& mix)
{
    QImage side(kSideWidth, kSideHeight, QImage::Format_RGB888);
    side.fill(QColor(0x1C, 0x1D, 0x20));
    QPainter p(&side);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(1, 1, kSideWidth - 2, kSideHeight - 2), mix);
    p.setPen(QColor(0x3B, 0x3F, 0x45));
    // A rectangle outlined with a one-pixel pen reaches one pixel beyond its width and height, so
    // 119 by 89 frames the full 120 by 90 tile.
    p.drawRect(0, 0, kSideWidth - 1, kSideHeight - 1);
    return side;
}

bool Save(const QImage& image, const fs::path& path)
{
    if (image.save(QString::fromStdString(path.string()), "JPG", 92))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <transition folder> <skin Bitmaps folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    fs::path const folder = argv[1];
    fs::path const skin = argv[2];
    QImage const a(QString::fromStdString((skin / "Dummy_A.bmp").string()));
    QImage const b(QString::fromStdString((skin / "Dummy_B.bmp").string()));
    if (a.isNull() || b.isNull()) {
        std::fprintf(stderr, "the skin's dummy pictures are missing in %s\n", skin.c_str());
        return 1;
    }
    fs::create_directories(folder / "Icons");
    bool ok = true;
    for (const Matte& matte : kMattes) {
        // The call stands left of `&& ok` so that it still runs after an earlier failure; one
        // failed file changes only the exit code.
        ok = WriteMatteVideo(matte, folder / (std::string(matte.name) + ".avi")) && ok;
        ok = Save(SidePicture(MatteHalfway(matte, a, b)), folder / "Icons" / (std::string(matte.name) + ".jpg")) && ok;
    }
    // The scan also meets the matte videos just written and the Icons folder, so files are chosen
    // by extension. It does not descend into Icons, where the loop saves its pictures.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".vfx")
            continue;
        QImage const mix = PlugInHalfway(entry.path(), a, b);
        if (mix.isNull()) {
            std::fprintf(stderr, "cannot run %s\n", entry.path().c_str());
            ok = false;
            continue;
        }
        ok = Save(SidePicture(mix), folder / "Icons" / (entry.path().stem().string() + ".jpg")) && ok;
    }
    // The side picture of a transition without its own: A and B side by side.
    QImage both = a.convertToFormat(QImage::Format_RGB888);
    {
        QPainter p(&both);
        // Subtracting the half from the width keeps the last column of an odd width: 121 pixels
        // are split into 60 and 61.
        p.drawImage(QRect(both.width() / 2, 0, both.width() - both.width() / 2, both.height()), b,
            QRect(b.width() / 2, 0, b.width() - b.width() / 2, b.height()));
    }
    ok = Save(SidePicture(both), folder / "Icons" / "_default_.jpg") && ok;
    return ok ? 0 : 1;
}
