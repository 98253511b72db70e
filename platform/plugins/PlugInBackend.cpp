/*
 * Turns a plug-in instance's state into a byte blob and back, and keeps the pointer that decides
 * which backend callers get. Saving appends to a vector through small little-endian writers;
 * loading walks the same layout with a bounds-checked cursor. Controls are matched by symbol, not
 * by position, so a blob still applies after a plug-in's ports have been reordered.
 */
#include "platform/plugins/PlugInBackend.h"

#include "platform/plugins/Lv2Backend.h"

#include <cstring>

namespace vistrel {

namespace {

// Whoever registers a backend has to keep it alive until another pointer, or null, replaces it.
PlugInBackend* g_registered = nullptr;

// Lowest byte first whatever the host's byte order: 0x00000102 is stored as 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern without converting the number, so 1.0f (0x3F800000) is stored as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool U32(uint32_t& value)
    {
        // `at` never passes `size`, so this subtraction cannot wrap, while a sum such as `at +
        // length` could where size_t has 32 bits.
        if (size - at < 4)
            return false;
        value = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16
            | uint32_t(data[at + 3]) << 24;
        at += 4;
        return true;
    }
    bool Text(std::string_view& text)
    {
        uint32_t length = 0;
        if (!U32(length) || size - at < length)
            return false;
        // A view into the blob, not a copy: it is valid only as long as the blob's bytes are.
        text = std::string_view(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return true;
    }
};

} // namespace

PlugInBackend& CurrentPlugInBackend()
{
    if (g_registered)
        return *g_registered;
    static Lv2PlugInBackend lv2;
    return lv2;
}

void SetPlugInBackend(PlugInBackend* backend) { g_registered = backend; }

uint64_t PlugInControlStateSize(const std::vector<PlugInControlPort>& controls)
{
    // Has to stay in step with SavePlugInState: 4 bytes of count, then length, symbol and value
    // per port. A single port "gain" makes 4 + 4 + 4 + 4 = 16.
    uint64_t size = 4;
    for (const PlugInControlPort& port : controls)
        size += 4 + port.symbol.size() + 4;
    return size;
}

std::vector<uint8_t> SavePlugInState(PlugInInstance& instance)
{
    std::vector<uint8_t> out;
    const std::vector<PlugInControlPort>& controls = instance.Controls();
    PutU32(out, uint32_t(controls.size()));
    for (size_t i = 0; i < controls.size(); ++i) {
        PutU32(out, uint32_t(controls[i].symbol.size()));
        out.insert(out.end(), controls[i].symbol.begin(), controls[i].symbol.end());
        PutF32(out, instance.ControlValue(i));
    }
    std::string own;
    // When the plug-in fails to save, the block is left out, and loading then finds nothing to
    // restore.
    if (instance.HasOwnState() && instance.SaveOwnState(own)) {
        PutU32(out, uint32_t(own.size()));
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

bool LoadPlugInState(PlugInInstance& instance, const uint8_t* blob, size_t size, std::string* why)
{
    Reader reader{blob, size};
    uint32_t count = 0;
    if (!reader.U32(count))
        return false;
    const std::vector<PlugInControlPort>& controls = instance.Controls();
    for (uint32_t n = 0; n < count; ++n) {
        std::string_view symbol;
        uint32_t bits = 0;
        if (!reader.Text(symbol) || !reader.U32(bits))
            return false;
        float value = 0.0f;
        std::memcpy(&value, &bits, 4);
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].symbol == symbol) {
                instance.SetControlValue(i, value);
                break;
            }
        }
    }
    // The plug-in's own state follows; the rest of the blob is zero padding
    // when there is none.
    uint32_t length = 0;
    if (size - reader.at >= 4) {
        // The copy reads the length without moving `reader`, because Text below has to read that
        // length again together with its bytes.
        Reader peek = reader;
        if (peek.U32(length) && length > 0) {
            std::string_view own;
            if (!reader.Text(own))
                return false;
            std::string refusal;
            if (instance.HasOwnState() && !instance.LoadOwnState(own, refusal)) {
                if (why)
                    *why = refusal;
                return false;
            }
        }
    }
    return true;
}

} // namespace vistrel
