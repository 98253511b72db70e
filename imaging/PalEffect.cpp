/*
 * Recolours 24-bit pixels through a lookup table read from a BMP file, and keeps one process-wide
 * instance of that table. The constructor loads through Read, which sets m_table and m_loaded once
 * the whole table has arrived, so a failed read leaves the effect unloaded; Apply and TablePixel
 * test m_loaded first. SetRow picks the row that later Apply calls use. A pointer from
 * GlobalPalEffect ends with DeleteGlobalPalEffect.
 */
#include "imaging/PalEffect.h"

#include "platform/ProgramFolder.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace vistrel {
namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::unique_ptr<CPalEffect> s_globalPalEffect;

} // namespace

CPalEffect::CPalEffect(const char* name)
{
    if (name)
        Read(ProgramFolder() / "Bitmaps" / (std::string(name) + ".bmp"));
}

bool CPalEffect::Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    // The 14-byte file header, the 40-byte picture header and the 4 bytes
    // after it.
    uint8_t header[14 + 40 + 4] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    const uint8_t* info = header + 14;
    int32_t const width = int32_t(Le32(info + 4));
    int32_t const height = int32_t(Le32(info + 8));
    uint16_t const bitCount = uint16_t(info[14] | info[15] << 8);
    uint32_t const compression = Le32(info + 16);
    if (header[0] != 'B' || header[1] != 'M' || bitCount != 24 || compression != 0 || width != kColumns
        || height != kRows)
        return false;
    // A row is 768 x 3 = 2304 bytes, a multiple of 4, so the file has no row padding and one read
    // fills the table.
    std::vector<uint8_t> table(size_t(kRows) * kColumns * 3);
    in.seekg(std::streamoff(Le32(header + 10)));
    if (!in || !in.read(reinterpret_cast<char*>(table.data()), std::streamsize(table.size())))
        return false;
    m_table = std::move(table);
    m_loaded = true;
    return true;
}

void CPalEffect::SetRow(int32_t row)
{
    m_row = std::clamp(row, 0, kRows - 1);
}

int32_t CPalEffect::RowForParameter(int32_t v)
{
    v = std::clamp(v, -32768, 32767);
    // For example, v = 0 gives 79.5, cut to row 79.
    return int32_t((v + 32768) * 0.002426184481574731);
}

const uint8_t* CPalEffect::TablePixel(int32_t row, int32_t column) const
{
    if (!m_loaded)
        return nullptr;
    return m_table.data() + (size_t(std::clamp(row, 0, kRows - 1)) * kColumns + std::clamp(column, 0, kColumns - 1)) * 3;
}

void CPalEffect::Apply(uint8_t* bits, int64_t stride, int32_t width, int32_t height) const
{
    if (!m_loaded || !bits)
        return;
    const uint8_t* row = m_table.data() + size_t(m_row) * kColumns * 3;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = bits + y * stride;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            // The sum runs from 0 to 765, so the column stays within 2..767 without a clamp. Bytes
            // 10, 20, 30 add up to 60 and pick column 707.
            const uint8_t* c = row + (767 - (p[0] + p[1] + p[2])) * 3;
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    }
}

void CreateGlobalPalEffect()
{
    if (!s_globalPalEffect)
        s_globalPalEffect = std::make_unique<CPalEffect>("Palette");
}

void DeleteGlobalPalEffect()
{
    s_globalPalEffect.reset();
}

CPalEffect* GlobalPalEffect()
{
    return s_globalPalEffect.get();
}

} // namespace vistrel
