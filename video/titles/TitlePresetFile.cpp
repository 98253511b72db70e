/*
 * Converts title presets between memory, the bytes of a preset file and a title object. Reader and
 * Writer handle the little-endian fields, and ReadTitlePreset and WriteTitlePreset must go through
 * them in the same order, as the format has no tags. The version decides which fields exist and
 * which values the rules force, so it has to be set before the setters run. The reading functions
 * fill a local preset and hand it over only on success. LoadTitlePresetIntoTitle joins the steps:
 * it reads the file, then MapPresetToTitle copies look and text onto the object and renders it.
 */
#include "video/titles/TitlePresetFile.h"

#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"
#include "platform/Text.h"
#include "video/VideoFields.h"
#include "video/titles/RichText.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"

#include <QString>
#include <QTextDocument>

#include <bit>
#include <fstream>

namespace vistrel {

namespace {

    // Rule 1: only the low layout bits other than bit 3 stay.
    int32_t LayoutRule(int32_t layout) { return layout & 0xF7; }

    // Rule 2: a preset is on black (0) or on white (0xFFFFFF); the earliest
    // versions of a decade know only white.
    uint32_t KeyRule(uint32_t version, uint32_t key)
    {
        // Versions 0, 10 and 20 end up white whatever key was stored.
        if (version % 10 == 0)
            return 0xFFFFFF;
        // A key in between, such as 0x00FF00, becomes white; black and white pass unchanged.
        return (key != 0 && key != 0xFFFFFF) ? 0xFFFFFF : key;
    }

    // Appends fields to a growing byte vector without padding or alignment, low byte first on any
    // machine.
    class Writer {
    public:
        void Word(uint32_t v)
        {
            uint8_t b[4];
            StoreLe32(b, v);
            out.insert(out.end(), b, b + 4);
        }
        void Double(double v)
        {
            uint8_t b[8];
            StoreLe64(b, std::bit_cast<uint64_t>(v));
            out.insert(out.end(), b, b + 8);
        }
        void Bytes(std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
        std::vector<uint8_t> out;
    };

    // A cursor over bytes owned by the caller, which must outlive it. Each read checks the
    // remaining length first; a failed one sets the error and leaves the position where it was, so
    // the message gives the offset at which the missing field starts.
    class Reader {
    public:
        explicit Reader(std::span<const uint8_t> bytes)
            : m_bytes(bytes)
        {
        }
        bool Word(uint32_t& v)
        {
            if (Left() < 4)
                return Fail("a 32-bit field");
            v = LoadLe32(&m_bytes[m_pos]);
            m_pos += 4;
            return true;
        }
        bool Int(int32_t& v)
        {
            uint32_t w = 0;
            if (!Word(w))
                return false;
            v = int32_t(w);
            return true;
        }
        bool Short(uint16_t& v)
        {
            if (Left() < 2)
                return Fail("a 16-bit field");
            v = LoadLe16(&m_bytes[m_pos]);
            m_pos += 2;
            return true;
        }
        bool Byte(uint8_t& v)
        {
            if (Left() < 1)
                return Fail("a length byte");
            v = m_bytes[m_pos++];
            return true;
        }
        bool Double(double& v)
        {
            if (Left() < 8)
                return Fail("a 64-bit field");
            v = std::bit_cast<double>(LoadLe64(&m_bytes[m_pos]));
            m_pos += 8;
            return true;
        }
        bool Take(size_t count, std::span<const uint8_t>& out)
        {
            // Comparing with what is left, rather than adding the count to the position, keeps a
            // huge length from wrapping round. The result is a view into the input, not a copy.
            if (Left() < count)
                return Fail("data of the length its field gives");
            out = m_bytes.subspan(m_pos, count);
            m_pos += count;
            return true;
        }
        // The position moves only after a successful length check, so it cannot pass the end and
        // the difference cannot wrap.
        size_t Left() const { return m_bytes.size() - m_pos; }
        std::string error;

    private:
        bool Fail(const char* what)
        {
            error = std::string("the file ends at byte ") + std::to_string(m_pos) + " inside " + what;
            return false;
        }
        std::span<const uint8_t> m_bytes;
        size_t m_pos = 0;
    };

    // The length prefix of a string: one byte below 255, else 255 and a
    // 16-bit length below 65534, else 255, 65535 and a 32-bit length.
    bool ReadLength(Reader& in, uint32_t& length, bool& wide)
    {
        // The bytes 05 give length 5; FF 2C 01 give 0x012C = 300; FF FF FF are followed by a
        // 32-bit length. The caller must pass `wide` as false, since it is only ever set here.
        uint8_t b = 0;
        if (!in.Byte(b))
            return false;
        if (b < 255) {
            length = b;
            return true;
        }
        uint16_t s = 0;
        if (!in.Short(s))
            return false;
        if (s == 0xFFFE) {
            // A string of 16-bit characters; its own length prefix follows.
            wide = true;
            // The nested call reads the real length, which then counts 16-bit characters instead
            // of bytes.
            return ReadLength(in, length, wide);
        }
        if (s < 0xFFFF) {
            length = s;
            return true;
        }
        return in.Word(length);
    }

    bool ReadDescription(Reader& in, std::string& out)
    {
        uint32_t length = 0;
        bool wide = false;
        if (!ReadLength(in, length, wide))
            return false;
        std::span<const uint8_t> bytes;
        // The length is widened before it is doubled, so on a 64-bit build the product cannot
        // wrap. A wide length of 3 takes 6 bytes.
        if (!in.Take(wide ? size_t(length) * 2 : size_t(length), bytes))
            return false;
        if (wide) {
            std::u16string text(length, u'\0');
            // The characters are put together byte by byte because the data is little-endian and
            // may start at an odd address.
            for (size_t k = 0; k < length; ++k)
                text[k] = char16_t(LoadLe16(&bytes[2 * k]));
            out = QString::fromStdU16String(text).toStdString();
        } else {
            out = DecodeFileText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        return true;
    }

    // Writes the narrow form that ReadLength understands, with the length counted in UTF-8 bytes,
    // not characters.
    void WriteDescription(Writer& out, const std::string& text)
    {
        auto const length = uint32_t(text.size());
        if (length < 255) {
            // A length of 254 still fits the single byte; 255 itself is the mark for the longer
            // forms.
            out.Bytes(std::vector<uint8_t> { uint8_t(length) });
        } else if (length < 0xFFFE) {
            // The limit is 0xFFFE, not 0xFFFF, because the reader takes 0xFFFE as the mark of a
            // wide string. A length of 65534 therefore uses the 32-bit form.
            out.Bytes(std::vector<uint8_t> { 0xFF, uint8_t(length), uint8_t(length >> 8) });
        } else {
            out.Bytes(std::vector<uint8_t> { 0xFF, 0xFF, 0xFF });
            out.Word(length);
        }
        out.Bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

} // namespace

// Bits 8 and up and bit 3 are dropped: 0x10B becomes 0x03.
void CTitlePreset::SetLayout(int32_t value) { layout = LayoutRule(value); }
// The result depends on the version at the time of the call; a later change of version does not
// apply the rule again.
void CTitlePreset::SetKeyColour(uint32_t value) { keyColour = KeyRule(version, value); }

namespace {

    // Versions below 10 have no shadow, 10 to 19 have a fixed offset of 10 in both directions, and
    // from 20 the fields stay as they are. The outline and depth rules follow the same steps with
    // their own fixed values.
    void ShadowRule(CTitlePreset& p)
    {
        if (p.version < 10)
            p.shadowOn = 0;
        else if (p.version < 20)
            p.shadowDx = p.shadowDy = 10;
    }
    void OutlineRule(CTitlePreset& p)
    {
        if (p.version < 10)
            p.outlineOn = 0;
        else if (p.version < 20)
            p.outlineWidth = 2;
    }
    void DepthRule(CTitlePreset& p)
    {
        if (p.version < 10)
            p.depthOn = 0;
        else if (p.version < 20)
            p.depthDx = p.depthDy = 5;
    }

} // namespace

// The value is stored first and the rule runs after it, so the rule wins: SetShadowDx(3) leaves 10
// in a version 11 preset and 3 in a version 21 one.
void CTitlePreset::SetShadowOn(int32_t value) { shadowOn = value, ShadowRule(*this); }
void CTitlePreset::SetShadowDx(int32_t value) { shadowDx = value, ShadowRule(*this); }
void CTitlePreset::SetShadowDy(int32_t value) { shadowDy = value, ShadowRule(*this); }
void CTitlePreset::SetOutlineOn(int32_t value) { outlineOn = value, OutlineRule(*this); }
void CTitlePreset::SetOutlineWidth(int32_t value) { outlineWidth = value, OutlineRule(*this); }
void CTitlePreset::SetDepthOn(int32_t value) { depthOn = value, DepthRule(*this); }
void CTitlePreset::SetDepthDx(int32_t value) { depthDx = value, DepthRule(*this); }
void CTitlePreset::SetDepthDy(int32_t value) { depthDy = value, DepthRule(*this); }

// Look, text and path take no part, so two presets that differ only in these count as the same one
// in the preset list.
bool CTitlePreset::operator==(const CTitlePreset& other) const
{
    return version == other.version
        && QString::fromStdString(description).compare(QString::fromStdString(other.description), Qt::CaseInsensitive)
        == 0;
}

// Uses the same comparison as the equality, so two presets are equal exactly when neither is less;
// the sorted insertion relies on this.
bool CTitlePreset::operator<(const CTitlePreset& other) const
{
    if (version != other.version)
        return version < other.version;
    return QString::fromStdString(description).compare(QString::fromStdString(other.description), Qt::CaseInsensitive)
        < 0;
}

// Builds everything in a local Writer, so `bytes` is untouched on failure. For version 21 the
// fixed part takes 28 bytes and the three groups 48, so the description starts at byte 76.
bool WriteTitlePreset(const CTitlePreset& p, std::vector<uint8_t>& bytes, std::string* error)
{
    if (p.text.size() > 0x7FFFFFFF || p.description.size() > 0x7FFFFFFF) {
        if (error)
            *error = "the description or text is too long for a title preset";
        return false;
    }
    Writer out;
    out.Word(p.version);
    out.Word(uint32_t(p.layout));
    out.Double(p.x);
    out.Double(p.y);
    out.Word(p.keyColour);
    if (p.version >= 10) {
        for (uint32_t v : { uint32_t(p.shadowOn), p.shadowColour, uint32_t(p.shadowDx), uint32_t(p.shadowDy),
                 uint32_t(p.outlineOn), p.outlineColour, uint32_t(p.outlineFill), uint32_t(p.outlineWidth),
                 uint32_t(p.depthOn), p.depthColour, uint32_t(p.depthDx), uint32_t(p.depthDy) })
            out.Word(v);
    }
    WriteDescription(out, p.description);
    // An empty text is still written as a zero length word.
    out.Word(uint32_t(p.text.size()));
    out.Bytes(p.text);
    bytes = std::move(out.out);
    return true;
}

// Everything goes into a local preset that replaces the caller's only at the end. The chained
// conditions stop at the first failed read, so the error names that field.
bool ReadTitlePreset(std::span<const uint8_t> bytes, CTitlePreset& preset, std::string* error)
{
    Reader in(bytes);
    CTitlePreset p;
    p.path = preset.path;
    int32_t layout = 0;
    uint32_t key = 0;
    bool ok = in.Word(p.version) && in.Int(layout) && in.Double(p.x) && in.Double(p.y) && in.Word(key);
    if (ok) {
        // Both digits are checked: 21 passes, while 12 (second digit 2) and 30 (first digit 3)
        // become 0. This comes before the test for the groups, so such data is read as having
        // none.
        if (p.version % 10 > 1 || p.version / 10 > 2)
            p.version = 0;
        p.layout = LayoutRule(layout);
        p.keyColour = KeyRule(p.version, key);
        if (p.version >= 10) {
            ok = in.Int(p.shadowOn) && in.Word(p.shadowColour) && in.Int(p.shadowDx) && in.Int(p.shadowDy);
            // Versions 10 to 19 do store the offsets, so these must be read to keep the position
            // right, and are then replaced by the fixed values.
            if (ok && p.version < 20)
                ShadowRule(p);
            ok = ok && in.Int(p.outlineOn) && in.Word(p.outlineColour) && in.Int(p.outlineFill)
                && in.Int(p.outlineWidth);
            if (ok && p.version < 20)
                OutlineRule(p);
            ok = ok && in.Int(p.depthOn) && in.Word(p.depthColour) && in.Int(p.depthDx) && in.Int(p.depthDy);
            if (ok && p.version < 20)
                DepthRule(p);
        } else {
            ShadowRule(p);
            OutlineRule(p);
            DepthRule(p);
        }
    }
    ok = ok && ReadDescription(in, p.description);
    // No bytes left means no text, which is allowed; one to three stray bytes fail as an
    // incomplete length word. Anything after the text is ignored.
    if (ok && in.Left() > 0) {
        uint32_t length = 0;
        std::span<const uint8_t> text;
        ok = in.Word(length) && in.Take(length, text);
        if (ok)
            p.text.assign(text.begin(), text.end());
    }
    if (!ok) {
        if (error)
            *error = in.error;
        return false;
    }
    preset = std::move(p);
    return true;
}

bool ReadTitlePresetFile(const std::string& path, CTitlePreset& preset, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (path.empty())
        return fail("no file name was given");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail("the file \"" + path + "\" cannot be opened");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CTitlePreset read;
    if (!ReadTitlePreset(bytes, read, error))
        return false;
    read.path = path;
    preset = std::move(read);
    return true;
}

bool WriteTitlePresetFile(const CTitlePreset& preset, std::string* error)
{
    std::vector<uint8_t> bytes;
    // The bytes are complete before the file is touched, so a preset that is too long leaves an
    // existing file alone.
    if (!WriteTitlePreset(preset, bytes, error))
        return false;
    if (!WriteFileAtomically(preset.path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        if (error)
            *error = "the file \"" + preset.path + "\" cannot be written";
        return false;
    }
    return true;
}

int32_t MapPresetToTitle(PlayListEntry* object, const CTitlePreset& p)
{
    TitleRecord* t = TitleOf(object);
    if (!t)
        return 0;
    t->placementX = float(p.x);
    t->placementY = float(p.y);
    object->titleWord = p.layout;
    uint32_t& video = VideoFlags(*object);
    // Both background bits are cleared first so that exactly one is set afterwards.
    video &= ~(kTitleBlackBackground | kTitleWhiteBackground);
    video |= p.keyColour ? kTitleWhiteBackground : kTitleBlackBackground;
    // Changes a single bit and leaves the other title flags as they were.
    auto setBit = [&](uint32_t bit, bool on) { t->flags = on ? (t->flags | bit) : (t->flags & ~bit); };
    setBit(kTitleShadowOn, p.shadowOn != 0);
    t->shadowColour = p.shadowColour;
    t->shadowDx = p.shadowDx;
    t->shadowDy = p.shadowDy;
    setBit(kTitleOutlineOn, p.outlineOn != 0);
    t->outlineColour = p.outlineColour;
    t->outlineFill = p.outlineFill;
    t->outlineWidth = p.outlineWidth;
    setBit(kTitleDepthOn, p.depthOn != 0);
    t->depthColour = p.depthColour;
    t->depthDx = p.depthDx;
    t->depthDy = p.depthDy;
    QTextDocument& scratch = TitleScratchDocument();
    if (!p.text.empty()) {
        t->text = p.text;
    } else {
        // The scratch document is shared, so it is set up afresh before the description goes in.
        InitTitleDocument(scratch);
        SetPlainTitleText(scratch, p.description);
        // Key 0 gives white text (0xFFFFFF), key 0xFFFFFF gives black, so the text stands out from
        // its background.
        SetWholeTextColour(scratch, 0xFFFFFF - p.keyColour);
        StoreTitleText(object, scratch);
    }
    return RenderTitleToDIB(scratch, object, 0, 0);
}

int32_t LoadTitlePresetIntoTitle(PlayListEntry* object, const std::string& path)
{
    CTitlePreset preset;
    std::string error;
    // The file is read completely before the object is touched, which is why a damaged one changes
    // nothing in the title.
    if (!ReadTitlePresetFile(path, preset, &error)) {
        MessageBoxText(("The title preset cannot be read: " + error + ".").c_str());
        return 0;
    }
    return MapPresetToTitle(object, preset);
}

} // namespace vistrel
