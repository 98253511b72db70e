/*
 * Copies the pictures of a Windows Media video into an AVI file without sound and works out how
 * much faster than the written rate they have to be played. ConvertWindowsMediaToAvi makes the
 * reader and the writer; TranscodeToAvi opens, configures and starts them, moves one frame at a
 * time, then closes and releases both. The export settings are shared by the whole program, so
 * ConversionSettings swaps them for the length of the conversion.
 */
#include "media/import/WindowsMediaToAvi.h"

#include "audio/PlaybackControl.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/samples/VPointer.h"
#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/interfaces/VideoStream.h"
#include "media/readers/ASFStream.h"
#include "media/readers/FrameHelpers.h"
#include "media/writers/AVIExport.h"
#include "media/writers/VideoExportSettings.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"
#include "resources/StringTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kWindowsMediaTextImporting = 1899;
    constexpr long kTextFileExists = 2073;
    constexpr long kButtonOverwrite = 2074;
    constexpr long kButtonCancel = 1948;
    /// A key frame every second of the written file.
    constexpr int32_t kKeyFrameInterval = 15;

    bool MayWrite(const std::string& target)
    {
        std::error_code error;
        if (!std::filesystem::exists(target, error))
            return true;
        std::string const format = res::StringOrError(uint32_t(kTextFileExists));
        // The path takes the place of a placeholder in the text, so both lengths together hold the
        // result; one more byte is for the closing zero.
        std::vector<char> text(format.size() + target.size() + 1);
        std::snprintf(text.data(), text.size(), format.c_str(), target.c_str());
        return TwoRequesterText(text.data(), kButtonOverwrite, kButtonCancel) == 1;
    }

    /// The export settings are the user's: the conversion sets its own for
    /// its file and gives them back after.
    class ConversionSettings {
    public:
        // The copy is taken before the body changes the shared settings; the destructor writes it
        // back on whichever way the conversion ends.
        ConversionSettings()
            : m_saved(ExportSettings())
        {
            VideoExportSettings& s = ExportSettings();
            s.framesPerSecond = kConvertedFramesPerSecond;
            s.recalcModifiedOnly = 0;
            s.previewModifiedOnly = 0;
            s.frameType = 0;
            s.noAudioTrack = 1;
            s.keyFrameInterval = kKeyFrameInterval;
            // Encoded last, so the bytes given to the writer carry the values set above.
            EncodeVideoExportSettings(s, m_bytes);
        }
        ~ConversionSettings() { ExportSettings() = m_saved; }
        ExportSettingsBlob Blob() { return { m_bytes, kVideoExportSettingsBytes }; }

    private:
        VideoExportSettings m_saved;
        uint8_t m_bytes[kVideoExportSettingsBytes] = {};
    };

} // namespace

// Takes over the caller's reference to both objects and releases them on every return, also when
// one of them is null. The caller must not use them afterwards. The result is 1 as soon as one
// frame was written, even if the conversion ended early.
int TranscodeToAvi(IOVVideoStream* reader, IOVVideoExport* writer, const std::string& source,
    const std::string& target, double* speedFactor)
{
    auto release = [&] {
        if (reader)
            reader->Release();
        if (writer)
            writer->Release();
    };
    if (target.empty() || source.empty() || !reader || !writer) {
        release();
        return 0;
    }
    if (win::FAILED(reader->Open(source.c_str(), MEDIASUBTYPE_RGB24, 0))) {
        release();
        return 0;
    }
    VideoStreamInfo info {};
    reader->GetInfo(&info);
    int64_t duration = 0;
    reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &duration);

    ConversionSettings settings;
    ExportSettingsBlob blob = settings.Blob();
    // A failure does not return here: the loop is skipped and the common end below closes the
    // reader, ends the progress and releases both objects.
    bool const configured = writer->Configure(nullptr, 0, 1, 0, &blob) == win::S_OK;

    StartProgress(0, std::max<int64_t>(duration, 1), kWindowsMediaTextImporting, 0, 0);
    int64_t frames = 0;
    int64_t lastTime = 0;
    if (configured && win::SUCCEEDED(reader->Start(0, 0, 0))) {
        int64_t time = 0;
        int64_t length = 0;
        PackedDIB* frame = nullptr;
        bool opened = false;
        // The first frame is fetched before the file is opened, because the writer needs its
        // picture header. The user is asked about overwriting only once a frame could be read.
        if (win::SUCCEEDED(reader->GetFrame(kTimeFormatMs, &time, &length, &frame, 0, 0)) && frame
            && MayWrite(target)) {
            win::BITMAPINFOHEADER const header = PictureHeader(frame);
            opened = win::SUCCEEDED(writer->Open(target.c_str(), &header, 0, nullptr, 0));
        }
        if (opened) {
            // A press before the conversion began is not meant for it.
            ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);
            while (frame) {
                int32_t bytes = 0;
                if (win::FAILED(writer->WriteVideoFrame(4, frames, frame, &bytes)))
                    break;
                // The count is also the index of the next frame in the file.
                ++frames;
                lastTime = time;
                ShowProgress(std::min(time, duration));
                // Let waiting events through: the progress moves and Escape
                // reaches the key tracker.
                ui::PumpEvents();
                // The poll comes first, so a press meant for another window is used up and does
                // not stop the conversion later.
                if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && IsOwnWindowForeground())
                    break;
                // The next frame starts where this one ends; the reader
                // writes back the time of the frame it delivers.
                int64_t next = time + std::max<int64_t>(length, 1);
                // A frame at 100 ms lasting 66 ms leads to 166; a length of 0 still moves on by 1
                // ms. With an unknown duration of 0 the loop ends after the first frame.
                if (next >= duration)
                    break;
                frame = nullptr;
                // A reader that gives back the same or an earlier time would have the same picture
                // written again and again, so that ends the loop too.
                if (win::FAILED(reader->GetFrame(kTimeFormatMs, &next, &length, &frame, 0, 0)) || !frame
                    || next <= time)
                    break;
                time = next;
            }
            ShowProgress(duration);
            // Reached after Escape or a failed write as well, so the frames written so far are
            // closed off as a file.
            writer->Close();
        }
        reader->Stop();
    }
    reader->Close();
    EndProgress();
    release();
    // 300 frames with the last one at 10000 ms are 30 a second; against 15 in the file that gives
    // a factor of 2. When the last time is 0, as with a single frame at the start, the caller's
    // value stays.
    if (frames > 0 && speedFactor && lastTime != 0)
        *speedFactor = (double(frames) * 1000.0 / double(lastTime)) / kConvertedFramesPerSecond;
    return frames > 0 ? 1 : 0;
}

int ConvertWindowsMediaToAvi(const std::string& source, const std::string& target, double* speedFactor)
{
    if (!IsWindowsMediaFile(source.c_str()))
        return 0;
    // The stream interface holds a reference of its own, so the module can be released right after
    // the query.
    IOVVideoImportPlugIn* module = CreateASFStream();
    IOVVideoStream* reader = nullptr;
    if (module) {
        void* stream = nullptr;
        if (module->QueryInterface(IID_IOVVideoStream, &stream) == win::S_OK)
            reader = static_cast<IOVVideoStream*>(stream);
        module->Release();
    }
    // A missing reader is passed on as null: TranscodeToAvi then returns 0 and still releases the
    // new writer.
    return TranscodeToAvi(reader, CreateAviExporter(), source, target, speedFactor);
}

} // namespace vistrel
