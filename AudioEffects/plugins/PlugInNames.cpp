// Short names of the mixer slots and class identifiers of plug-ins.

#include "AudioEffects/plugins/PlugInHost.h"
#include "platform/Digests.h"

#include <array>
#include <string>
#include <string_view>

namespace vistrel {

namespace {

struct Pair {
    std::string_view find;
    std::string_view replace;
};

constexpr Pair kShortNamePairs[] = {
    {"Equalizer", "EQ"},
    {"Compressor", "COMP"},
    {"Expander", "EXP"},
    {"Limiter", "LIM"},
    {"Reverb", "REV"},
    {"Dynamics", "DYN"},
    {"Simple Delay", "DLY"},
    {"Multi-Tap Delay", "MULT DLY"},
    {"Delay", "DLY"},
    {"Acoustics Modeler", "ROOM SIM"},
    {"AMSB:Aphro-V1", "REV"},
    {"Renaissance", ""},
    {"-Ultramaximizer", ""},
    {"-StereoImager", ""},
    {"Plugin", ""},
    {"Parametric", ""},
    {"Paragraphic ", ""},
    {"timeworks ", ""},
    {"Antares ", ""},
    {"Hyperprism-DX ", ""},
    {"Cakewalk ", ""},
    {"Timeworks ", ""},
    {"Sonic Foundry ", ""},
    {"fxpansion", ""},
    {"fusion:", ""},
    {"TC Native ", ""},
    {"DSP/FX ", ""},
    {"QTools - ", ""},
    {"Waves ", ""},
};

} // namespace

void ShortenPlugInName(const char* name, std::string& shortName)
{
    shortName = name;
    // Each pair is applied once, to its first match in what the earlier pairs left, so the order
    // of the table counts. "Sonic Foundry Simple Delay" becomes "Sonic Foundry DLY" and then
    // "DLY"; with "Delay" ahead of "Simple Delay" it would end as "Simple DLY".
    for (const Pair& pair : kShortNamePairs) {
        size_t const at = shortName.find(pair.find);
        if (at != std::string::npos)
            shortName.replace(at, pair.find.size(), pair.replace);
    }
}

win::GUID PlugInClsidOfUri(const std::string& uri)
{
    // The name-based UUID of RFC 4122 (version 5): the SHA-1 digest of the
    // URL namespace's 16 bytes and the name, with its version and variant.
    static constexpr uint8_t kUrlNamespace[16]
        = { 0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8 };
    // The length is given explicitly because the namespace holds a zero byte, at which a plain C
    // string would end.
    std::string named(reinterpret_cast<const char*>(kUrlNamespace), sizeof kUrlNamespace);
    named += uri;
    std::array<uint8_t, 20> const b = Sha1(named);
    win::GUID clsid;
    // The digest is read with its highest byte first, whatever the byte order of the machine:
    // bytes 12 34 56 78 give 0x12345678.
    clsid.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    clsid.Data2 = uint16_t(b[4] << 8 | b[5]);
    // The upper four bits of b[6] give way to the version: bytes AB CD become 0x5BCD.
    clsid.Data3 = uint16_t((b[6] & 0x0F) << 8 | 0x5000 | b[7]);
    for (int i = 0; i < 8; ++i)
        clsid.Data4[i] = b[size_t(8 + i)];
    // The top two bits become binary 10, so FF turns into BF and 00 into 80. This must follow the
    // loop, which writes the same byte. The last four digest bytes are not used.
    clsid.Data4[0] = uint8_t((b[8] & 0x3F) | 0x80);
    return clsid;
}

} // namespace vistrel
