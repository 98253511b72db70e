/*
 * Blends or recolours a 24-bit layer in place using what earlier frames left behind. The echo
 * keeps one trail buffer per object, the difference colouring a single previous picture with a
 * change counter per pixel. Both set up their history when the frame size differs from the stored
 * one, then try the vector kernel and run the plain loop only if it declines. The histories are
 * shared static data and nothing here locks them, so callers must hold the effect lock.
 */
#include "video/effects/FrameHistoryEffects.h"

#include "imaging/PalEffect.h"
#include "video/VideoFields.h"
#include "video/effects/NeighbourKernels.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace vistrel {
namespace {

// The initial 0 x 0 matches no frame, as both effects return early on empty sizes, so the first
// frame after a reset sets up its history.
struct Size {
    int32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// One trail per object, all of the frame size they were made for.
struct EchoHistory {
    Size size;
    // The object's address is only a key and is not dereferenced through the map. An entry stays
    // until the size changes or the histories are reset.
    std::map<const PlayListEntry*, std::vector<uint8_t>> buffers;
    std::vector<uint8_t> current;
};

// `previous` holds three bytes a pixel without row padding, unlike the layer; `accumulated` holds
// one counter a pixel, kept within 0..1000.
struct DifferenceHistory {
    Size size;
    std::vector<uint8_t> previous;
    std::vector<int16_t> accumulated;
};

EchoHistory s_echo;
DifferenceHistory s_difference;

} // namespace

void ResetFrameHistories()
{
    s_echo = {};
    s_difference = {};
}

// While the switch is off the trail is not touched, so the echo later resumes from the old one.
void EchoEffect(PackedDIB* layer, PlayListEntry* object)
{
    if (!layer || !object || DIBBitCount(layer) != 24 || !SwitchOn(*object, kParamEcho))
        return;
    Size const size { DIBWidth(layer), DIBHeight(layer) };
    if (size.width <= 0 || size.height <= 0)
        return;
    // A new size drops the trails of all objects, since they share one stored size.
    if (!(s_echo.size == size)) {
        s_echo.buffers.clear();
        s_echo.size = size;
    }
    int64_t const stride = DIBRowStride(size.width, 24);
    size_t const bytes = size_t(stride * size.height);
    uint8_t* bits = PackedDIBPixels(layer);
    auto [it, fresh] = s_echo.buffers.try_emplace(object);
    std::vector<uint8_t>& history = it->second;
    if (fresh) {
        history.assign(bits, bits + bytes);
        return;
    }
    // Brings the parameter to 0..32767; 0 gives 16384. The weights are then 442359, 344057 and
    // 98302 of 655360, about 0.67, 0.52 and 0.15. The largest possible, 65534 x 9 = 589806, stays
    // below the whole, so the trail's share cannot go negative.
    int32_t const s = (std::clamp(object->effectParameters[kParamEcho], -32768, 32767) + 32768) / 2;
    // w_c = (s + 32767) / 65536 x f_c with f = 0.9, 0.7, 0.2 is W_c / 655360
    // with W_c = (s + 32767) x 9, 7, 2: in whole numbers the blend is exact,
    // so a still picture stays as it is.
    uint32_t const tenths[3] = { 9, 7, 2 };
    uint32_t w[3];
    for (int c = 0; c < 3; ++c)
        w[c] = uint32_t(s + 32767) * tenths[c];
    if (EchoBlendRows(bits, history.data(), stride, size.width, size.height, w))
        return;
    // The layer takes the previous result, the history the current picture.
    std::swap_ranges(bits, bits + bytes, history.data());
    // `out` starts as the trail and is blended in place, so a pixel whose channels add up to 1 or
    // less simply keeps the trail. With blue at 200 over a trail of 100 and the weight 442359 the
    // result is 167.
    for (int32_t y = 0; y < size.height; ++y) {
        uint8_t* out = bits + y * stride;
        const uint8_t* now = history.data() + y * stride;
        for (int32_t x = 0; x < size.width; ++x, out += 3, now += 3)
            if (now[0] + now[1] + now[2] > 1)
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t((now[c] * w[c] + out[c] * (kEchoWhole - w[c])) / kEchoWhole);
    }
    // The result, not the current picture, becomes the next trail; that is what makes the echo
    // fade over several frames.
    std::memcpy(history.data(), bits, bytes);
}

void DifferenceColouring(PackedDIB* layer, PlayListEntry* object)
{
    CPalEffect* palette = GlobalPalEffect();
    if (!layer || !object || DIBBitCount(layer) != 24 || !SwitchOn(*object, kParamDifferenceColouring) || !palette
        || !palette->Loaded())
        return;
    Size const size { DIBWidth(layer), DIBHeight(layer) };
    if (size.width <= 0 || size.height <= 0)
        return;
    int64_t const stride = DIBRowStride(size.width, 24);
    size_t const pixels = size_t(size.width) * size_t(size.height);
    // After a size change the first frame is compared with black, so each pixel's change is the
    // sum of its own channels.
    if (!(s_difference.size == size)) {
        s_difference.previous.assign(pixels * 3, 0);
        s_difference.accumulated.assign(pixels, 0);
        s_difference.size = size;
    }
    // Ranges from 100 to 181: 0 gives 40 + 100 = 140. Parameters from 15232 up reach 160 and
    // switch the accumulation off.
    int32_t const level = (std::clamp(object->effectParameters[kParamDifferenceColouring], -32768, 32767) + 32768) / 800 + 100;
    int32_t const row = level + 60;
    uint8_t* bits = PackedDIBPixels(layer);
    // The row's colours, column after column (3 bytes each): every column
    // taken below lies within 0..767, so the table is read directly.
    const uint8_t* const colours = palette->TablePixel(row, 0);
    const uint8_t* const firstColour = palette->TablePixel(0, 0);
    if (DifferenceColourRows(bits, stride, size.width, size.height, s_difference.previous.data(),
            s_difference.accumulated.data(), level, colours, firstColour))
        return;
    for (int32_t y = 0; y < size.height; ++y) {
        uint8_t* p = bits + y * stride;
        uint8_t* before = s_difference.previous.data() + size_t(y) * size.width * 3;
        int16_t* acc = s_difference.accumulated.data() + size_t(y) * size.width;
        for (int32_t x = 0; x < size.width; ++x, p += 3, before += 3, ++acc) {
            int32_t const e = std::abs(p[0] - before[0]) + std::abs(p[1] - before[1]) + std::abs(p[2] - before[2]);
            // Must happen before the pixel is painted below; otherwise the next frame would be
            // compared with palette colours instead of the picture.
            std::memcpy(before, p, 3);
            const uint8_t* colour;
            if (level >= 160) {
                colour = colours + 3 * (767 - e);
            } else {
                // Every frame takes `level` off the counter. At level 140 a change of 200 leaves
                // 60 and column 707; if the next frame is still, the counter falls to 0 and column
                // 767. The cap of 1000 limits the afterglow to eight still frames at that level.
                int32_t const m = e + *acc - level;
                if (m < 0) {
                    colour = colours + 3 * 767;
                    *acc = 0;
                } else if (m <= 767) {
                    colour = colours + 3 * (767 - m);
                    *acc = int16_t(m);
                } else {
                    *acc = int16_t(std::min(m, 1000));
                    colour = firstColour;
                }
            }
            std::memcpy(p, colour, 3);
        }
    }
}

} // namespace vistrel
