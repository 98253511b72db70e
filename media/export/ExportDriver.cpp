#include "media/export/ExportDriver.h"

#include "audio/Mixdown.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ExplorerService.h"
#include "imaging/DecodeMemory.h"
#include "imaging/PictureProjects.h"
#include "imaging/VideoProjects.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportJobBuffers.h"
#include "media/export/ExportObjectChecks.h"
#include "media/export/ExportRenderLoop.h"
#include "media/export/ExportStaging.h"
#include "media/export/ExportWriterSlot.h"
#include "media/export/SmartCopier.h"
#include "media/helpers/MediaHelpers.h"
#include "media/interfaces/PixelShapedExport.h"
#include "media/writers/ExportSizeLimit.h"
#include "resources/StringTable.h"
#include "video/RenderServices.h"
#include "video/Titles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    constexpr long kTitleExportSlideshow = 323;
    constexpr long kTextFileExists = 2073;
    constexpr long kButtonOverwrite = 2074;
    constexpr long kButtonCancel = 1948;
    constexpr int32_t kFrameModeFlags = 0x8000 | 0x10000 | 0x20000;
    constexpr int32_t kOutputKindStop = 0x2000;
    // Source kinds of the video readers switched for an export: DV in AVI,
    // then AVI, the own Motion-JPEG format and kind 0x2000.
    constexpr int32_t kExportSourceKinds = 0x8 | 0x2401;
    // "Flags2" bit that adds decode option 0x10 for the export.
    constexpr int32_t kFlags2ExportFieldDecode = 0x800000;

    // The decode options the video sources are read with while exporting:
    // the export precision of the program's settings.
    uint32_t ExportDecodeFlags()
    {
        return uint32_t(Settings().BouncingPrecision) | ((Settings().Flags2 & kFlags2ExportFieldDecode) ? 0x10u : 0u);
    }

    std::string WithExtension(const std::string& path, const char* extension)
    {
        PathParts parts = SplitPath(path);
        parts.extension = extension ? extension : "";
        return MakePath(parts);
    }

    // The save dialog until the user chose a name that is new or may be
    // overwritten; empty when cancelled.
    std::string AskOutputName(ProjektInfo* project, int32_t filterId, const char* extension)
    {
        std::string folder = Settings().ExportDirectory;
        for (;;) {
            std::string name = WithExtension(project->name, extension);
            std::string chosen;
            if (!FileDialogById(chosen, kTitleExportSlideshow, &folder, &name, filterId, 0))
                return {};
            chosen = WithExtension(chosen, extension);
            if (!std::filesystem::exists(chosen))
                return chosen;
            std::string const format = res::StringOrError(uint32_t(kTextFileExists));
            std::vector<char> text(format.size() + chosen.size() + 1);
            std::snprintf(text.data(), text.size(), format.c_str(), chosen.c_str());
            if (TwoRequesterText(text.data(), kButtonOverwrite, kButtonCancel) == 1)
                return chosen;
        }
    }

    // The audio format buffer of GetFormats: the format and two bytes that
    // carry nothing.
    struct AudioFormatBuffer {
        WAVEFORMATEX format;
        uint8_t unused[2] = {};
    };
    static_assert(sizeof(AudioFormatBuffer) == 20);

} // namespace

win::HRESULT ExportSlideshow(ProjektInfo* project, ExportWriterFactory factory, int32_t filterId,
    const char* extension, const char* audioExtension, int32_t silent, int32_t writerFlags,
    ExportVideoInfo* infoOut, ExportSettingsFactory settingsFactory, char* fixedName, int32_t marker, int32_t,
    IOVUserInterfaceCallback* callback)
{
    if (RefuseWindowsMediaObjects(project))
        return win::E_FAIL;
    if (!RequireSlideshow(project))
        return win::E_FAIL;
    if (ThePlaybackState().playing) {
        StopPlayback();
        return win::E_FAIL;
    }
    // The writer in the project's slot is used; else the factory's, kept in
    // the slot while the export runs.
    IOVVideoExport* writer = ProjektExportWriter(project);
    bool const created = writer == nullptr;
    if (created) {
        writer = factory ? factory() : nullptr;
        if (!writer)
            return win::E_FAIL;
        SetProjektExportWriter(project, writer);
    }

    ExportSettingsBlob* settings = settingsFactory ? settingsFactory() : nullptr;
    std::filesystem::path privateFolder;
    win::HRESULT result = writer->Configure(project, int32_t(sizeof(ProjektInfo)), silent, writerFlags, settings);
    ExportVideoInfo info;
    bool switched = false;
    AudioFormatBuffer audioBuffer;
    WAVEFORMATEX& audioFormat = audioBuffer.format;
    if (result == win::S_OK) {
        project->projektFlags &= ~kFrameModeFlags;
        writer->GetFormats(&info, &audioBuffer, nullptr);
        if (infoOut)
            *infoOut = info;
        if (info.outputKind == kOutputKindStop)
            result = 1;
    }
    if (result == win::S_OK) {
        project->projektFlags |= info.frameMode == 0 ? 0x8000 : info.frameMode == 1 ? 0x10000 : 0x20000;
        int32_t const width = info.frameRect.right - info.frameRect.left;
        int32_t const height = info.frameRect.bottom - info.frameRect.top;
        // The sources at the export's decode precision. Pictures and titles
        // keep their shape on the screen the film is shown on: where the
        // writer's pixels are not square, pictures are fitted with the
        // pixels' width and titles are drawn for the screen's shape, then
        // placed into the frame's pixels.
        PixelAspect pixel;
        if (auto* shaped = dynamic_cast<PixelShapedExport*>(writer))
            pixel = shaped->FilmPixelAspect();
        if (pixel.num <= 0 || pixel.den <= 0)
            pixel = PixelAspect {};
        SetPictureAspectScale(double(pixel.den) / pixel.num, 1.0);
        ReopenVideoStreams(project, ExportDecodeFlags(), kExportSourceKinds);
        RerenderTitles(int32_t(std::lround(double(width) * pixel.num / pixel.den)), height);
        switched = true;
        FreeDecodedPictures();

        std::string output;
        if (fixedName) {
            output = WithExtension(fixedName, extension);
            if (std::filesystem::exists(output))
                std::strcpy(fixedName, "Exists!");
        } else if (info.outputFlags & 0x10) {
            privateFolder = CreatePrivateTempFolder();
            if (!privateFolder.empty())
                output = (privateFolder / "tempsmrt.avi").string();
        } else {
            output = AskOutputName(project, filterId, (info.outputFlags & 0x80) ? audioExtension : extension);
            if (output.empty())
                result = 1;
        }

        if (result == win::S_OK && !output.empty() && width > 0 && height > 0) {
            int32_t screenSaver = 0;
            KeepSystemAwake(&screenSaver);
            int32_t const end = GetArrangementEnd(project);
            if (end > 0) {
                std::vector<char> fileName(kExportFileNameBytes, '\0');
                std::strncpy(fileName.data(), output.c_str(), fileName.size() - 1);
                VideoExportJob job;
                job.project = project;
                job.fileName = fileName.data();
                job.timeFormat = int32_t(kTimeFormatFrameOrSample);
                job.start = 0;
                job.length = end;
                job.flags = (Settings().Flags & kFlagMonoOutput) ? kJobMono : 0;
                job.callback = callback;
                job.sizeLimit = GetMaxExportFileSize(fileName.data());
                job.writer = writer;
                ExportJobBuffers buffers;
                buffers.Attach(job, width, height, info.frameMode != kFrameModeWhole && project->kind != kProjektWave);
                if (info.outputFlags & 0x4)
                    job.flags |= kJobNoAudio;
                if (marker)
                    job.flags |= kJobMarker;
                if (!(job.flags & kJobNoAudio) && audioFormat.cbSize > 0)
                    job.audioFormat = &audioFormat;
                // A writer that can copy unchanged material gets a copier;
                // smart rendering into a temporary file has its sound mixed
                // beforehand into a wave file beside the output.
                std::unique_ptr<CSmartCopier> copier;
                if (info.outputFlags & 0x8) {
                    bool const smart = (info.outputFlags & 0x10) != 0;
                    job.flags |= kJobCopier | (smart ? kJobNoAudio : 0);
                    job.audioFormat = smart ? nullptr : job.audioFormat;
                    copier = std::make_unique<CSmartCopier>(writer);
                    std::string const wave = WithExtension(output, ".WAV");
                    if (copier->SetTarget(smart ? 2 : 1, 1000.0 / info.framesPerSecond, output.c_str(), wave.c_str())
                        && smart)
                        MixdownProjektToWave(project, wave, end, false, -1);
                    job.copier = copier.get();
                }
                int32_t rendered = -1;
                if (info.outputFlags & 0x2) {
                    job.pass = 1;
                    ExportRenderLoop(&job);
                    job.flags |= kJobFinalPass;
                    job.pass = 2;
                    rendered = ExportRenderLoop(&job);
                } else {
                    job.flags |= kJobFinalPass;
                    job.pass = 0;
                    rendered = ExportRenderLoop(&job);
                }
                // An export that wrote no file is a failure, unless the
                // user stopped it.
                std::error_code absent;
                if (rendered != 1 && !ExportCancelledByUser()
                    && !std::filesystem::exists(fileName.data(), absent))
                    result = win::E_FAIL;
                // The new film on the clipboard and its folder in the file
                // manager (not a smart rendering's temporary file, nor the
                // name a series of pictures was numbered after, nor a film
                // made under a given name for a caller that uses it and
                // removes it, as the disc does with its movies).
                std::error_code missing;
                if (rendered == 1 && !(info.outputFlags & 0x10) && !fixedName
                    && std::filesystem::is_regular_file(fileName.data(), missing))
                    Explorer().OfferExportedFile(fileName.data());
            }
            AllowSystemSleep(screenSaver);
        }
    }

    if (settings) {
        delete[] static_cast<uint8_t*>(settings->data);
        delete settings;
    }
    if (created)
        writer->Release();
    SetProjektExportWriter(project, nullptr);
    RemovePrivateTempFolder(privateFolder);
    if (switched) {
        ReopenVideoStreams(project, VideoDecodeFlags(), kExportSourceKinds);
        SetPictureAspectScale(1.0, 1.0);
        RerenderTitles(-1, -1);
    } else {
        SetPictureAspectScale(1.0, 1.0);
    }
    // The job's threads have ended; what they and the frames took lies
    // free in the heaps.
    GiveBackFreedMemory();
    return result;
}

win::HRESULT ExportBitmapSeries(ProjektInfo* project, IOVUserInterfaceCallback* callback)
{
    return ExportSlideshow(project, &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr, nullptr,
        nullptr, 1, 0, callback);
}

} // namespace vistrel
