/*
 * Plays a list of video pieces through the full-screen player by presenting a started list reader
 * as the player's stream. The reader is reference-counted: the play function and the stream each
 * hold a reference, and the stream gives up its own first.
 */
#include "media/ovv/OvvListFullScreen.h"

#include "editing/DocumentWindowService.h"
#include "engine/services/VideoService.h"
#include "media/ovv/JpegVideoListStream.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"
#include "video/fullscreen/FullScreenPlayer.h"

#include <string>

namespace vistrel {

OvvListFullScreenStream::OvvListFullScreenStream(CJpegVideoListStream* reader)
    : m_reader(reader)
{
    m_reader->AddRef();
}

OvvListFullScreenStream::~OvvListFullScreenStream() { m_reader->Release(); }

const PackedDIB* OvvListFullScreenStream::FrameAt(int64_t timeMs)
{
    // GetFrame takes the time through a writable pointer, so it gets a copy.
    int64_t time = timeMs;
    PackedDIB* frame = nullptr;
    if (m_reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0) != win::S_OK)
        return nullptr;
    return frame;
}

void OvvListFullScreenStream::Restart()
{
    m_reader->Stop();
    m_reader->Start(2, 0, 0);
}

void PlayOvvListFullScreen(ProjektInfo* project, VideoExportList* list)
{
    if (!list)
        return;
    auto* reader = new CJpegVideoListStream;
    reader->AddRef();
    // Open receives the list itself through its file name parameter.
    if (reader->Open(reinterpret_cast<const char*>(list), MEDIASUBTYPE_RGB24, 0) != win::S_OK
        || reader->Start(2, 0, 0) != win::S_OK) {
        reader->Close();
        reader->Release();
        return;
    }
    std::string const ini = ProgramIniPath().string();
    // -1 is also the default for a missing entry, which is how an unchosen display is recognised.
    if (int(win::GetPrivateProfileInt("Setup", "DDExclSurfaceWidth", -1, ini.c_str())) == -1)
        Video().SetupFullScreenDisplay();
    ExportListItem audio;
    if (list->GetListItem(0, 0, &audio) == win::S_OK) {
        audio.fileName[sizeof audio.fileName - 1] = 0;
        // The stream lives only in this block, so its reference is gone before the reader is
        // closed below.
        OvvListFullScreenStream stream(reader);
        PlayVideoStreamFullScreen(project, &stream, audio.fileName);
    }
    GiveMonitorItsFrameBack();
    DocumentWindows().ArrangeChildWindows();
    reader->Stop();
    reader->Close();
    reader->Release();
}

} // namespace vistrel
