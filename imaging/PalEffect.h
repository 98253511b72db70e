#pragma once
// The palette effect: recolours a 24-bit picture through one row of a colour
// table picture, by each pixel's brightness. The table is a BMP file
// "Bitmaps/<name>.bmp" in the program folder, 768 x 260 pixels of 24 bits,
// read once when the effect is made; the renderer chooses the row per frame.
//
// Thread: the renderer's; Apply reads the table only and allocates nothing.
// The process-wide "Palette" instance lives from start-up to exit.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vistrel {

class CPalEffect {
public:
    static constexpr int32_t kColumns = 768;
    static constexpr int32_t kRows = 260;

    /// Reads "Bitmaps/<name>.bmp" from the program folder; on any failure
    /// the effect stays unloaded and Apply changes nothing.
    explicit CPalEffect(const char* name);
    virtual ~CPalEffect() = default;

    bool Loaded() const { return m_loaded; }
    int32_t Row() const { return m_row; }
    /// The table row Apply uses, 0..259 (others are clamped).
    void SetRow(int32_t row);

    /// Replaces every pixel of `height` rows of `width` pixels (rows
    /// `stride` bytes apart) by table pixel 767 - (B + G + R) of the current
    /// row: bright pixels take colours from the row's left end.
    void Apply(uint8_t* bits, int64_t stride, int32_t width, int32_t height) const;

    /// Table pixel `column` of `row` as blue, green, red (null when unloaded).
    const uint8_t* TablePixel(int32_t row, int32_t column) const;

    /// The row of a palette parameter v: trunc((v + 32768) x 0.002426...),
    /// v clamped to -32768..32767 first (rows 0..159).
    static int32_t RowForParameter(int32_t v);

private:
    bool Read(const std::filesystem::path& file);
    bool m_loaded = false;
    std::vector<uint8_t> m_table; // kRows rows of kColumns x 3 bytes, in file order
    int32_t m_row = 0;
};

/// Makes the process-wide "Palette" instance when there is none (start-up).
void CreateGlobalPalEffect();
/// Deletes it and clears the global pointer (exit).
void DeleteGlobalPalEffect();
/// The process-wide instance, or null.
CPalEffect* GlobalPalEffect();

} // namespace vistrel
