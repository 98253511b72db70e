#include "engine/services/ShellService.h"

#include <cstdio>

namespace vistrel {

namespace {

    ShellService s_defaultShell;
    ShellService* s_shell = nullptr;

} // namespace

void ShellService::SetStatusText(const std::string& text)
{
    // Without a main window there is no status line; standard error keeps the
    // trace visible to whoever started the program.
    std::fprintf(stderr, "status: %s\n", text.c_str());
}

void ShellService::FocusMainWindow() { }

// Without a main window there is no status line: a progress has nowhere to
// be drawn, and standard error would only fill up with columns.
void ShellService::StartStatusProgress(int32_t, int32_t, int32_t) { }

void ShellService::DrawPointerProgress(const VPointer&, const BlockEntry&) { }

void ShellService::DrawProgressMark(int64_t) { }

void ShellService::RepaintStatusBar() { }

void ShellService::ShowProjektCaption(ProjektInfo*, const std::string&) { }

void ShellService::RedrawProjekt(ProjektInfo*) { }

void ShellService::RedrawSelectionChanges(ProjektInfo*) { }

void ShellService::RedrawTrackViews(ProjektInfo*, int32_t, int32_t) { }
void ShellService::RedrawTrackRange(ProjektInfo*, int32_t, int32_t) { }
void ShellService::RedrawDirtyTrackViews(ProjektInfo*) { }

void ShellService::RedrawMarkers(ProjektInfo*) { }

void ShellService::ScrollViewToPos(ProjektInfo*, int32_t, int32_t, int32_t, int32_t, bool) { }

void ShellService::DrawPositionLine(ProjektInfo*, SampleInfo*, int32_t, int32_t, bool) { }

void ShellService::DrawTrackView(ProjektInfo*, SampleInfo*, int32_t, bool, bool) { }

void ShellService::RedrawViewScrollBar(ProjektInfo*, SampleInfo*, int32_t, bool) { }

void ShellService::SyncSendPosition(ProjektInfo*) { }

bool ShellService::PositionLineLocked() { return false; }

bool ShellService::ViewCursorPos(ProjektInfo*, int32_t&, int32_t&) { return false; }

void ShellService::FreeObjectDrawing(PlayListEntry&) { }

void ShellService::FreeTrackDrawing(SampleInfo&) { }

void ShellService::SendViewCommand(ProjektInfo*, int32_t) { }
bool ShellService::AskNewSlideshowProperties(NewSlideshowChoices&) { return true; }

void ShellService::UpdateTransportDisplay(ProjektInfo*, int32_t) { }

void ShellService::CheckTransportPlay() { }

void ShellService::CheckTransportStop() { }

bool ShellService::PreviewFile(const std::string&) { return false; }

ShellService& Shell() { return s_shell ? *s_shell : s_defaultShell; }

void RegisterShellService(ShellService* service) { s_shell = service; }

} // namespace vistrel
