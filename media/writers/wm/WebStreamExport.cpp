/*
 * Runs a slideshow export from start to end without a settings dialog. ExportWebStream configures
 * the exporter, carries its reported frame mode and size into the project and a VideoExportJob,
 * and lets ExportRenderLoop do the work. The other two functions create a Windows Media exporter,
 * pass it through ExportWebStream and release their own reference afterwards; they differ in the
 * project used and in where progress is reported.
 */
#include "media/writers/wm/WebStreamExport.h"

#include "audio/ProjectOutput.h"
#include "controls/dialogs/ProgressDlg.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "media/export/ExportJobBuffers.h"
#include "media/export/ExportProgress.h"
#include "media/export/ExportRenderLoop.h"
#include "media/export/ExportWriterSlot.h"
#include "media/export/VideoExportJob.h"
#include "media/writers/ExportSizeLimit.h"
#include "media/writers/wm/WMVExport.h"

#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // The three frame modes exclude one another, so they are cleared together before one is set.
    constexpr int32_t kFrameModeFlags = kProjektWholeFramesFlag | kProjektFieldAFlag | kProjektFieldBFlag;

} // namespace

// The checks on the arguments and on the project come first, so a refused call leaves the
// project's writer slot as it was.
win::HRESULT ExportWebStream(ProjektInfo* project, IOVVideoExport* exporter, uint32_t type, const std::string& path,
    IOVUserInterfaceCallback* callback)
{
    if (!project || !exporter || path.empty())
        return win::E_FAIL;
    if (!RequireSlideshow(project))
        return win::E_FAIL;
    IOVVideoExport* held = ProjektExportWriter(project);
    if (held)
        held->Release();
    SetProjektExportWriter(project, exporter);
    // The slot holds a reference of its own beside the caller's; the Release at the end gives it
    // back, whatever the result.
    exporter->AddRef();

    win::HRESULT result = win::S_OK;
    // A type of 0 skips the silent setup, and the exporter is used as the caller hands it over.
    if (type != 0)
        result = exporter->Configure(project, int32_t(sizeof(ProjektInfo)), 1, int32_t(type), nullptr);
    if (result == win::S_OK) {
        project->projektFlags &= ~kFrameModeFlags;
        ExportVideoInfo info;
        exporter->GetFormats(&info, nullptr, nullptr);
        // A mode that is neither whole nor upper-first falls through to field B, so one of the
        // three flags is set in every case.
        project->projektFlags |= info.frameMode == kFrameModeWhole ? kProjektWholeFramesFlag
            : info.frameMode == kFrameModeUpperFirst                 ? kProjektFieldAFlag
                                                                     : kProjektFieldBFlag;
        int32_t const end = GetArrangementEnd(project);
        int32_t const width = info.frameRect.right - info.frameRect.left;
        int32_t const height = info.frameRect.bottom - info.frameRect.top;
        // With an end of 0 the render loop is not started and result keeps the S_OK it has here.
        if (end != 0) {
            std::vector<char> fileName(kExportFileNameBytes, '\0');
            // Copying at most size - 1 characters keeps the last zero of the buffer, so the name
            // is terminated at any length.
            std::strncpy(fileName.data(), path.c_str(), fileName.size() - 1);
            VideoExportJob job;
            job.project = project;
            job.fileName = fileName.data();
            job.timeFormat = int32_t(kTimeFormatFrameOrSample);
            job.start = 0;
            job.length = end;
            job.flags = (Settings().Flags & kFlagMonoOutput) ? kJobMono : 0;
            job.callback = callback;
            job.sizeLimit = GetMaxExportFileSize(fileName.data());
            job.writer = exporter;
            ExportJobBuffers buffers;
            buffers.Attach(job, width, height, false);
            // The loop reports success as exactly 1; any other answer becomes E_FAIL.
            result = ExportRenderLoop(&job) == 1 ? win::S_OK : win::E_FAIL;
        }
    }
    exporter->Release();
    // The slot is emptied so that the project keeps no pointer to an exporter the caller may
    // release next.
    SetProjektExportWriter(project, nullptr);
    return result;
}

win::HRESULT ExportWebStreamFile(uint32_t type, const std::string& path, IOVUserInterfaceCallback* callback)
{
    IOVVideoExport* exporter = CreateWindowsMediaExporter();
    if (!exporter)
        return win::E_FAIL;
    win::HRESULT const result = ExportWebStream(DocumentWindows().ActiveProjekt(), exporter, type, path, callback);
    exporter->Release();
    return result;
}

int32_t ExportForEmail(ProjektInfo* project, int32_t code, const std::string& path)
{
    IOVVideoExport* exporter = CreateWindowsMediaExporter();
    if (!exporter)
        return win::E_FAIL;
    // The window is declared before the progress object that is built on it, so it is destroyed
    // after it.
    CProgressDlg1 window;
    CExportProgress progress(window);
    win::HRESULT const result = ExportWebStream(project, exporter, uint32_t(code), path, &progress);
    exporter->Release();
    return result;
}

} // namespace vistrel
