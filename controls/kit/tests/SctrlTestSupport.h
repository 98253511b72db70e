#pragma once
// Helpers of the skin control kit's tests: skin pictures written as 24-bit
// BMP files, the kit started on their folder, and a log of every owner
// callback in the order the kit made them.

#include "controls/kit/SctrlControl.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlTree.h"
#include "platform/testing/TestMain.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Writes `image` as an uncompressed bottom-up 24-bit BMP.
inline void WriteBmp24(const QImage& image, const std::filesystem::path& path)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t bitsBytes = uint32_t(stride * h);
    std::vector<uint8_t> out(54 + bitsBytes, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B', out[1] = 'M';
    put(2, uint32_t(out.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, bitsBytes, 4);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.data() + 54 + size_t(h - 1 - y) * size_t(stride);
        for (int x = 0; x < w; ++x) {
            QRgb p = rgb.pixel(x, y);
            row[x * 3] = uint8_t(qBlue(p));
            row[x * 3 + 1] = uint8_t(qGreen(p));
            row[x * 3 + 2] = uint8_t(qRed(p));
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

/// One owner callback as the kit made it.
struct Note {
    char kind; ///< 'c' change, 'p' press, 'r' release, 'R' right click, 't' repeat
    SctrlControl* control;
    float value;
    bool operator==(const Note&) const = default;
};

inline std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

inline void OnChange(SctrlControl* c, ProjektInfo*, SampleInfo*, int32_t, int32_t, float v) { Notes().push_back({ 'c', c, v }); }
inline void OnPress(SctrlControl* c, ProjektInfo*, SampleInfo*, int32_t, int32_t, float v) { Notes().push_back({ 'p', c, v }); }
inline void OnRelease(SctrlControl* c, ProjektInfo*, SampleInfo*, int32_t, int32_t, float v) { Notes().push_back({ 'r', c, v }); }
inline void OnRight(SctrlControl* c, ProjektInfo*, SampleInfo*, int32_t, int32_t, float v) { Notes().push_back({ 'R', c, v }); }
inline void OnRepeat(SctrlControl* c, ProjektInfo*, SampleInfo*, int32_t, int32_t, float v) { Notes().push_back({ 't', c, v }); }

inline void Listen(SctrlControl* c)
{
    c->onChange = OnChange;
    c->onPress = OnPress;
    c->onRelease = OnRelease;
    c->onRightClick = OnRight;
    c->onRepeat = OnRepeat;
}

/// The kit started on a folder of its own (full start-up), stopped at the end.
class KitFolder {
public:
    KitFolder()
    {
        InitSkinKit(m_dir.Path().string().c_str(), true);
        Notes().clear();
    }
    ~KitFolder()
    {
        ExitSkinKit(true);
        SctrlFreeBitmapCache(SctrlKit().caches[1]);
    }
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

struct RootDeleter {
    void operator()(SctrlRoot* root) const { SctrlFreeControl(root); }
};
using RootPtr = std::unique_ptr<SctrlRoot, RootDeleter>;

/// A free-standing root of the size, served by the kit's first cache.
inline RootPtr NewDialogRoot(int width, int height)
{
    auto* root = static_cast<SctrlRoot*>(SctrlAllocControl(kSctrlDialogRoot));
    SctrlInitControl(root, kSctrlDialogRoot, 0, 0, width, height);
    root->cache = &SctrlKit().caches[0];
    return RootPtr(root);
}

}  // namespace vistrel::testing
