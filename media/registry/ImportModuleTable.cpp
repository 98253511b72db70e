/*
 * Holds the fixed table from which the registry builds its modules, and the factory for the one
 * module that comes from outside the program. A row without a factory supplies everything an
 * internal module needs: texts, capabilities, one probe and, for probes A and D, the file type id.
 * For a row with a factory, the registry's Initialize uses only that factory and asks the new
 * module for its description.
 */
#include "media/registry/ImportModuleTable.h"

#include "engine/services/MediaService.h"
#include "media/ovv/JpegVideoStream.h"
#include "media/readers/AVIStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/readers/WMVStream.h"
#include "media/registry/InternalProbes.h"
#include "platform/com/Guid.h"
#include "platform/com/InProcServer.h"
#include "platform/win/Registry.h"

#include <string>

namespace vistrel {

namespace {

    // The last eight bytes come as a std::array because a built-in array cannot be passed by
    // value.
    constexpr win::GUID Id(uint32_t a, uint16_t b, uint16_t c, std::array<uint8_t, 8> d)
    {
        return win::GUID { a, b, c, { d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7] } };
    }

    // Each of these four helpers fills exactly one slot, and CImportModule::Probe chooses its test
    // by which slot is set.
    constexpr InternalProbes A(ProbeOpenedFile p) { return InternalProbes { p, nullptr, nullptr, nullptr }; }
    constexpr InternalProbes B(ProbeOpenedFileId p) { return InternalProbes { nullptr, p, nullptr, nullptr }; }
    constexpr InternalProbes C(ProbeFileId p) { return InternalProbes { nullptr, nullptr, p, nullptr }; }
    constexpr InternalProbes D(ProbeName p) { return InternalProbes { nullptr, nullptr, nullptr, p }; }
    constexpr InternalProbes kNoProbe {};

    // Row order is behaviour: FindModuleForFile stops at the first module that accepts, so the
    // plain AVI reader is asked before the DV one. Module ids must be unique, since lookups by id
    // return the first match. Extensions are written in upper case without dots and separated by
    // bars, the form in which they are searched and split. The title rows have neither list, so a
    // search by content considers them for any extension, while a search by extension alone passes
    // them over.
    const ImportModuleRow kRows[] = {
        { "Internal PRDL Import", Id(0x035144AF, 0xBFFC, 0x49F8, { 0x9A, 0xB5, 0x9F, 0x42, 0xA0, 0xAC, 0x0D, 0x40 }),
          nullptr, "AVI", 6, B(ProbePrdlFileId), 0, nullptr },
        { "Internal RIFF Import", Id(0xC943F92D, 0x1A2C, 0x4094, { 0x8D, 0x6D, 0xAA, 0xB4, 0xC6, 0xAA, 0xB9, 0x2F }),
          "WAV", "AVI", 14, C(ProbeWaveFileId), kFileTypeWave, nullptr },
        { "Internal VFX Import", Id(0xEA85D062, 0x7590, 0x400F, { 0xBC, 0x5D, 0x7B, 0x47, 0x86, 0xBE, 0x69, 0xC9 }),
          "VFX", nullptr, 5, A(IsVideoEffectPlugIn), kFileTypeVideoEffectPlugIn, nullptr },
        { "external module", CLSID_ExternalImportModule, nullptr, nullptr, 0, kNoProbe, 0,
          CreateExternalImportModule },
        { "Internal OVV Import", kOvvImportModuleId, "OVV", nullptr, 1, kNoProbe, 0,
          CreateReaderModule<CJpegVideoStream> },
        { "Internal TTL Import", Id(0x7E940442, 0x81EE, 0x42F0, { 0xA8, 0x19, 0xDD, 0xC5, 0x25, 0xC0, 0x44, 0x50 }),
          nullptr, nullptr, 4, A(IsTitleFile), kFileTypeTitle, nullptr },
        { "Internal TPT Import", Id(0x61ADFE4C, 0x324C, 0x4C84, { 0xB2, 0x55, 0xD4, 0x33, 0x4B, 0x45, 0x01, 0xB2 }),
          nullptr, nullptr, 4, A(IsTitlePresetFile), kFileTypeTitlePreset, nullptr },
        { "Internal MIDI Import", Id(0x27C14538, 0x9325, 0x4418, { 0xA9, 0xE3, 0x6D, 0xA9, 0xFD, 0x4C, 0xBE, 0x4A }),
          "MID|MIDI", nullptr, 5, A(ProbeMidiFile), kFileTypeMidi, nullptr },
        { "Internal AVI Import", kAviImportModuleId, "AVI", nullptr, 1, kNoProbe, 0, CreateReaderModule<CAVIStream> },
        { "Internal CDDA Import", Id(0x09EE6918, 0x0541, 0x483D, { 0xB2, 0xC6, 0xD1, 0xA9, 0x16, 0x15, 0x20, 0xB4 }),
          "CDA", nullptr, 13, D(ProbeCdTrackFile), kFileTypeCdTrack, nullptr },
        { "Internal Bitmap Import", Id(0xCF5CF2A8, 0x340A, 0x400C, { 0x9A, 0x25, 0x4F, 0x35, 0x92, 0x1F, 0xBB, 0xC1 }),
          "BMP|GIF|JPG|JPEG|TIF|TIFF", "AVI|WMV|ASF|MOV|MPG|M2V|MPEG|M1V|M1A|M2A|QT|", 7, A(IsReadablePicture),
          kFileTypePicture, nullptr },
        { "Internal Windows Media Import", kWindowsMediaImportModuleId, "WMV|ASF", nullptr, 1, kNoProbe, 0,
          CreateReaderModule<CWMVStream> },
        { "Internal DV Avi Import", kDvAviImportModuleId, "AVI", nullptr, 1, kNoProbe, 0,
          CreateReaderModule<CAviDVStream> },
        { "Internal Quicktime Import", kQuickTimeImportModuleId, kMovieExtensions, nullptr, 1, kNoProbe, 0,
          CreateReaderModule<CQuickTimeMovie> },
        { "Internal Aiff Import", Id(0x86432BAF, 0x65BC, 0x469A, { 0x82, 0x96, 0xF7, 0xC3, 0x67, 0x62, 0x69, 0xEB }),
          "AIFF|AIF|AIFC", nullptr, 13, D(AiffProbe), kFileTypeCompressedAudio, nullptr },
        { "Internal DirectShow Import",
          Id(0x0C67C614, 0xF689, 0x4B80, { 0x8B, 0x20, 0xE9, 0x88, 0x95, 0x88, 0x8E, 0xE4 }),
          "MP3|WMA|MPG|MPA|M2A|M1A|OGG|OGA|AAC|M4A|FLAC", nullptr, 13, D(ProbeDirectShowImportable), kFileTypeCompressedAudio, nullptr },
    };

} // namespace

// The span refers to a static array, so callers may keep it and the row texts for the whole run.
std::span<const ImportModuleRow> ImportModuleTable() { return kRows; }

IOVVideoImportPlugIn* CreateExternalImportModule()
{
    std::string const key = "CLSID\\" + win::GuidToString(CLSID_ExternalImportModule) + "\\InprocServer32";
    win::HKEY server = nullptr;
    // Zero means success for these registry calls. A missing key is an ordinary outcome: the null
    // result makes Initialize leave the module out.
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key.c_str(), &server) != 0)
        return nullptr;
    char path[1024] = {};
    // Offering one byte less than the buffer holds, 1023 of 1024, keeps the last zero in place, so
    // the path is terminated even if the stored value is not.
    win::DWORD size = sizeof path - 1;
    win::DWORD type = 0;
    // The null value name reads the key's default value, where COM keeps the server's path. The
    // outcome is saved first so that the key is closed on success and failure alike.
    bool const read = win::RegQueryValueEx(server, nullptr, &type, reinterpret_cast<win::BYTE*>(path), &size) == 0;
    win::RegCloseKey(server);
    if (!read || !path[0])
        return nullptr;
    void* module = nullptr;
    // The interface requested here must stay IOVVideoImportPlugIn, because the void pointer is
    // cast straight to that type below. The reference obtained passes to the caller; for the
    // registry's own instance, Clear releases it.
    if (win::FAILED(win::CoCreateInstanceFromLibrary(path, CLSID_ExternalImportModule, IID_IOVVideoImportPlugIn, &module)))
        return nullptr;
    return static_cast<IOVVideoImportPlugIn*>(module);
}

} // namespace vistrel
