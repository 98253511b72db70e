// Short names of the mixer slots and class identifiers of plug-ins.

#include "AudioEffects/plugins/PlugInHost.h"

#include <QByteArray>
#include <QUuid>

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
    for (const Pair& pair : kShortNamePairs) {
        size_t const at = shortName.find(pair.find);
        if (at != std::string::npos)
            shortName.replace(at, pair.find.size(), pair.replace);
    }
}

win::GUID PlugInClsidOfUri(const std::string& uri)
{
    // The URL namespace of RFC 4122.
    static const QUuid kUrlNamespace(0x6ba7b811, 0x9dad, 0x11d1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8);
    QUuid const uuid = QUuid::createUuidV5(kUrlNamespace, QByteArray::fromStdString(uri));
    win::GUID clsid;
    clsid.Data1 = uuid.data1;
    clsid.Data2 = uuid.data2;
    clsid.Data3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        clsid.Data4[i] = uuid.data4[i];
    return clsid;
}

} // namespace vistrel
