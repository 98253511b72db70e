#pragma once
// Small services of the media subsystem: media file tests by extension, the
// length of a PCM wave file, text conversions, the free space of a volume, a
// file-name suffix counter and the DV decoder option of the ini file.
//
// The registration of system filter modules, the screen-saver and sleep
// control and the filter-graph utilities have no counterpart here: media
// files are decoded by the libraries linked into the program, so there are
// no filter modules or graphs. Those calls exist for their callers and report
// that they are not available (false, or E_NOTIMPL).
// Thread: any, except where a message box may show (user-interface thread).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

/// IsWindowsMediaFile (".wma", ".wmv", ".asf") is the engine's, in engine/projects/Objects.h.
/// ".mpg", ".asf", ".avi", ".wmv".
bool IsVideoContainerFile(const char* path);
/// ".mp3".
bool IsMp3File(const char* path);
/// ".qmp", ".mp3", ".mpg", ".wmv", ".wav", ".avi", ".asf", ".ogg", ".oga",
/// ".aac", ".m4a", ".flac"; ".wma" only when a
/// Windows Media Audio decoder is present, else message 2209 and false.
bool CanDecodeCompressedAudio(const char* path);
/// A file that opens for reading and passes IsVideoContainerFile or
/// CanDecodeCompressedAudio: the probe of the "DirectShow" import module.
bool IsDirectShowImportable(const char* path);

/// Sample frames in the "data" chunk of a PCM wave file (data size /
/// nBlockAlign); 0 for any failure or another format.
int64_t GetWaveDataFrames(const char* path);

/// Not available: there are no filter modules to register. False.
bool RegisterServerModule(const char* name, const char* extension);
/// Not available: registers nothing.
void RegisterFilterModules();

/// UTF-16 to the program's 8-bit text (UTF-8) and back, in new buffers the
/// caller frees with delete[]; null for null input or short memory.
char* WideToAnsiAlloc(const char16_t* text);
char16_t* AnsiToWideAlloc(const char* text);

/// Not available: the screen saver and system sleep are not controlled.
/// Stores 0 in `*screenSaverWasActive` and answers false.
bool KeepSystemAwake(int32_t* screenSaverWasActive);
/// Not available: does nothing.
void AllowSystemSleep(int32_t screenSaverWasActive);

/// Bytes free for the caller on the volume of `path`; 0 for an empty path or
/// a failure.
uint64_t GetFreeDiskBytes(const char* path);

/// Appends n / 26 letters Z and the letter A + n mod 26 to the file name
/// before its extension. False (path unchanged) when the result would not
/// fit `bufferSize` bytes with its terminator or the name would reach 260
/// characters.
bool AppendLetterSuffix(char* path, size_t bufferSize, int32_t n);

/// The ini value "UseAVIDecoderForDV" of section "DirectShow" (default 0)
/// is not zero.
bool UseAviDecoderForDv();

/// The DirectShow graph utilities: not available, there are no filter
/// graphs. Each answers E_NOTIMPL and leaves its outputs alone.
struct IBaseFilter;
struct IPin;
struct IGraphBuilder;
win::HRESULT FindPinByMajorType(IBaseFilter* filter, const win::GUID& majorType, IPin** pin);
win::HRESULT FindVideoPin(IBaseFilter* filter, IPin** pin);
win::HRESULT FindFreeOutputPin(IBaseFilter* filter, IPin** pin);
win::HRESULT FindInputPin(IBaseFilter* filter, IPin** pin, bool freeOnly);
win::HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream, void* mediaType,
                            bool direct);
win::HRESULT AddFilterByClsid(IGraphBuilder* graph, const win::GUID& clsid, const char* name, IBaseFilter** filter);

} // namespace vistrel
