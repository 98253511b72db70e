/*
 * Classifies media files by the extension of their path, reads the frame count of PCM wave files,
 * converts text between UTF-8 and UTF-16, and answers a few queries about disk space, file names
 * and the ini file. The extension tests all go through HasExtension, which compares a lower-cased
 * suffix and does not open the file; IsDirectShowImportable puts a trial open in front of them. No
 * function here keeps state between calls. The functions for filter graphs, module registration,
 * screen saver and sleep do no work and give fixed answers.
 */
#include "media/helpers/MediaHelpers.h"

#include "engine/core/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Mmio.h"
#include "platform/win/Profile.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace vistrel {

namespace {

    constexpr long kMessageNoWmaDecoder = 2209;

    /// The extension of `path` with its dot, lower case; "" without one.
    std::string LowerExtension(const char* path)
    {
        // Only '/' separates folders here. A dot before the last slash belongs to a folder name,
        // so "/a.b/clip" gives "" while "/a/Clip.MP3" gives ".mp3".
        std::string_view const p(path);
        size_t const slash = p.find_last_of('/');
        size_t const dot = p.find_last_of('.');
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
            return {};
        std::string extension(p.substr(dot));
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which the bytes of non-ASCII names become where char is signed.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return extension;
    }

    bool HasExtension(const char* path, std::initializer_list<std::string_view> extensions)
    {
        // Must come before LowerExtension, which builds a string_view from the pointer and cannot
        // take null.
        if (!path)
            return false;
        std::string const extension = LowerExtension(path);
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }

} // namespace

bool IsVideoContainerFile(const char* path) { return HasExtension(path, { ".mpg", ".asf", ".avi", ".wmv" }); }

bool IsMp3File(const char* path) { return HasExtension(path, { ".mp3" }); }

bool CanDecodeCompressedAudio(const char* path)
{
    if (HasExtension(path, { ".qmp", ".mp3", ".mpg", ".wmv", ".wav", ".avi", ".asf" }))
        return true;
    // The decoders of the linked media libraries read these as well.
    if (HasExtension(path, { ".ogg", ".oga", ".aac", ".m4a", ".flac" }))
        return true;
    // The .wma test comes last because it alone can lead to a message box; any other unknown
    // extension is refused silently.
    if (!HasExtension(path, { ".wma" }))
        return false;
    // Both versions are required, since the extension does not tell which of the two a file was
    // encoded with.
    if (avcodec_find_decoder(AV_CODEC_ID_WMAV2) && avcodec_find_decoder(AV_CODEC_ID_WMAV1))
        return true;
    MessageBoxId(kMessageNoWmaDecoder, ui::MB_OK);
    return false;
}

bool IsDirectShowImportable(const char* path)
{
    if (!path)
        return false;
    win::HMMIO file = win::mmioOpen(path, win::MMIO_READ);
    if (!file)
        return false;
    // The open only proves that the file can be read. The handle is closed first because the tests
    // below work on the path alone and may wait in a message box.
    win::mmioClose(file);
    return IsVideoContainerFile(path) || CanDecodeCompressedAudio(path);
}

int64_t GetWaveDataFrames(const char* path)
{
    if (!path)
        return 0;
    win::HMMIO file = win::mmioOpen(path, win::MMIO_READ | win::MMIO_DENYWRITE);
    if (!file)
        return 0;
    int64_t frames = 0;
    win::MMCKINFO form;
    form.fccType = win::MakeFourCC('W', 'A', 'V', 'E');
    win::MMCKINFO format;
    format.ckid = win::MakeFourCC('f', 'm', 't', ' ');
    // Each descend searches inside the chunk found before it: the WAVE form, then its format
    // chunk. At least 14 bytes are needed because the block alignment read below ends at byte 13.
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0
        && win::mmioDescend(file, &format, &form, win::MMIO_FINDCHUNK) == 0 && format.cksize >= 14) {
        uint8_t fmt[16] = {};
        // Format chunks vary in length. One of 18 bytes is read up to the 16 that fit the buffer,
        // one of 14 is read whole.
        int64_t const want = std::min<int64_t>(format.cksize, sizeof fmt);
        if (win::mmioRead(file, fmt, want) == want) {
            // Wave fields are little-endian; putting them together byte by byte gives the same
            // value on any host.
            uint16_t const tag = uint16_t(fmt[0] | fmt[1] << 8);
            uint16_t const blockAlign = uint16_t(fmt[12] | fmt[13] << 8);
            win::MMCKINFO data;
            data.ckid = win::MakeFourCC('d', 'a', 't', 'a');
            // Tag 1 is PCM, where a block holds one sample for each channel. The ascend leaves the
            // format chunk so that the search for "data" goes on behind it, and a zero alignment
            // is refused before the division. For example, 176400 data bytes with alignment 4 give
            // 44100 frames.
            if (tag == 1 && blockAlign != 0 && win::mmioAscend(file, &format, 0) == 0
                && win::mmioDescend(file, &data, &form, win::MMIO_FINDCHUNK) == 0)
                frames = int64_t(data.cksize) / blockAlign;
        }
    }
    win::mmioClose(file);
    return frames;
}

bool RegisterServerModule(const char*, const char*) { return false; }

void RegisterFilterModules() { }

char* WideToAnsiAlloc(const char16_t* text)
{
    if (!text)
        return nullptr;
    QByteArray const utf8 = QString::fromUtf16(text).toUtf8();
    auto* out = new (std::nothrow) char[size_t(utf8.size()) + 1];
    // The extra byte copies the terminator that QByteArray keeps behind its data.
    if (out)
        std::memcpy(out, utf8.constData(), size_t(utf8.size()) + 1);
    return out;
}

char16_t* AnsiToWideAlloc(const char* text)
{
    if (!text)
        return nullptr;
    QString const wide = QString::fromUtf8(text);
    auto* out = new (std::nothrow) char16_t[size_t(wide.size()) + 1];
    if (out) {
        // The size counts UTF-16 units, not bytes, hence the factor; the terminator is not copied
        // but stored separately.
        std::memcpy(out, wide.utf16(), size_t(wide.size()) * sizeof(char16_t));
        out[wide.size()] = 0;
    }
    return out;
}

bool KeepSystemAwake(int32_t* screenSaverWasActive)
{
    if (screenSaverWasActive)
        *screenSaverWasActive = 0;
    return false;
}

void AllowSystemSleep(int32_t) { }

uint64_t GetFreeDiskBytes(const char* path)
{
    if (!path || !*path)
        return 0;
    std::error_code error;
    // The overload with an error code reports a missing path through `error` instead of throwing.
    std::filesystem::space_info const space = std::filesystem::space(path, error);
    return error ? 0 : uint64_t(space.available);
}

bool AppendLetterSuffix(char* path, size_t bufferSize, int32_t n)
{
    if (!path || n < 0)
        return false;
    std::string_view const p(path);
    size_t const slash = p.find_last_of('/');
    size_t const nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = p.find_last_of('.');
    // Without a dot in the name itself the suffix goes to the very end: "/a.b/clip" with n = 0
    // becomes "/a.b/clipA".
    if (dot == std::string_view::npos || dot < nameStart)
        dot = p.size();
    // Each full 26 adds a leading Z, so the suffixes stay distinct: 0 gives "A", 25 "Z", 26 "ZA"
    // and 53 "ZZB".
    std::string const suffix = std::string(size_t(n / 26), 'Z') + char('A' + n % 26);
    std::string const result = std::string(p.substr(0, dot)) + suffix + std::string(p.substr(dot));
    // Both limits count bytes, so a non-ASCII letter in UTF-8 uses up more than one. `path` is
    // written only after both checks pass.
    if (result.size() + 1 > bufferSize || result.size() - nameStart >= 260)
        return false;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return true;
}

bool UseAviDecoderForDv()
{
    std::string const ini = ProgramIniPath().string();
    return win::GetPrivateProfileInt("DirectShow", "UseAVIDecoderForDV", 0, ini.c_str()) != 0;
}

win::HRESULT FindPinByMajorType(IBaseFilter*, const win::GUID&, IPin**) { return win::E_NOTIMPL; }
win::HRESULT FindVideoPin(IBaseFilter*, IPin**) { return win::E_NOTIMPL; }
win::HRESULT FindFreeOutputPin(IBaseFilter*, IPin**) { return win::E_NOTIMPL; }
win::HRESULT FindInputPin(IBaseFilter*, IPin**, bool) { return win::E_NOTIMPL; }
win::HRESULT ConnectFilters(IGraphBuilder*, IBaseFilter*, IBaseFilter*, void*, bool) { return win::E_NOTIMPL; }
win::HRESULT AddFilterByClsid(IGraphBuilder*, const win::GUID&, const char*, IBaseFilter**) { return win::E_NOTIMPL; }

} // namespace vistrel
