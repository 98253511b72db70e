/*
 * Carries out the window and interface commands: docked windows, program settings, effect folders,
 * web links and switching between slideshows. Command functions translate an id into a call, and
 * the matching Rule functions set the check mark, the enabled state and the reason shown for a
 * disabled item. Windows are reached through DocumentWindows(), while s_layout records which
 * docked windows are shown, so a show or hide call and its layout bit have to change together.
 * ToggleDockedWindow and ToggleFullSizeArranger both write that state and depend on each other's
 * order.
 */
#include "editing/WindowCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/ObjectDrag.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    // The one layout state of the program; WindowLayout() hands it out by reference, so code
    // outside can change it too.
    WindowLayoutState s_layout;

    constexpr const char* kNoMonitor = "The video monitor is not open.";
    constexpr const char* kNoMediaPool = "The media pool is not open.";
    constexpr const char* kNoBrowser = "Web pages cannot be opened without the program's window.";

    // `key` is also the entry name looked up in the skin description file, where it can replace
    // `address`.
    struct WebLink {
        uint32_t id;
        const char* key;
        const char* address;
    };
    constexpr std::array<WebLink, 3> kWebLinks { {
        { 33701, "OrvelHome", "https://orvel.example/" },
        { 33702, "BrevantHome", "https://brevant.example/" },
        { 33703, "VelnetHome", "https://velnet.example/" },
    } };

    // Shared by the monitor and the media pool: `bit` is the window's
    // layout bit.
    void ToggleDockedWindow(ProjektInfo* project, int32_t bit, bool exists, void (DocumentWindowService::*show)(bool))
    {
        DocumentWindowService& windows = DocumentWindows();
        WindowLayoutState& state = s_layout;
        // With no window to toggle, the layout bits stay as they are and only the arrangement is
        // refreshed.
        if (!exists) {
            windows.ArrangeChildWindows();
            return;
        }
        if (state.layout == kStandardLayout) {
            // Hiding a window from the standard layout switches to the full-size arranger first.
            // That call ends by showing both docked windows and overwrites the layout, so the hide
            // and the clearing of the bit have to follow it.
            ToggleFullSizeArranger(project);
            (windows.*show)(false);
            state.layout &= ~bit;
            // Makes the next toggle of the hidden window restore the standard layout: monitor off,
            // then monitor on, ends where it began.
            state.returnToStandard = true;
        } else if (state.layout & bit) {
            (windows.*show)(false);
            state.layout &= ~bit;
            // Hiding a window outside the standard layout drops the way back, so toggling it again
            // shows just that window.
            state.returnToStandard = false;
        } else if (state.returnToStandard) {
            // The layout is not the standard one in this branch, so the call switches to it, which
            // shows both windows and sets their state in one go.
            ToggleFullSizeArranger(project);
            state.returnToStandard = false;
        } else {
            (windows.*show)(true);
            state.layout |= bit;
            state.returnToStandard = false;
        }
        windows.ArrangeChildWindows();
    }

    void ToggleTimeDisplay(ProjektInfo* project)
    {
        // The setting flips even when no project is found; the frame is then simply not rendered
        // again.
        Settings().TimeWindowFlags ^= kTimeWindowShown;
        if (!project)
            project = DocumentWindows().ActiveProjekt();
        if (project)
            Video().RenderVideoFrame(project, project->markedRange.start);
    }

    uint32_t s_backgroundColour = 0xC0C0C0;

    // Menu ids count up from here in list order: 24002 stands for the third open slideshow.
    constexpr int kFirstSlideshowItem = 24000;

    // A snapshot of pointers in list order, built anew on each call; it must not be kept beyond a
    // change of the list.
    std::vector<ProjektInfo*> OpenSlideshows()
    {
        std::vector<ProjektInfo*> slideshows;
        if (EngineInfo* engine = Engine())
            for (ListNode* node = FirstNode(&engine->slideshows); node; node = NextNode(node))
                slideshows.push_back(AsProjekt(node));
        return slideshows;
    }

    std::string InFolder(std::string folder, const char* name)
    {
        // Accepts either separator at the end, and gives the bare name for an empty folder instead
        // of a path starting with a slash.
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
            folder += '/';
        return folder + name;
    }

}  // namespace

WindowLayoutState& WindowLayout() { return s_layout; }

uint32_t& BackgroundColour() { return s_backgroundColour; }

void ChooseBackgroundColour()
{
    // A working copy, so a cancelled dialog leaves the stored colour untouched.
    win::COLORREF colour = s_backgroundColour;
    if (!ui::ShowColorDialog(colour))
        return;
    uint32_t const old = s_backgroundColour;
    s_backgroundColour = colour;
    DocumentWindowService& windows = DocumentWindows();
    windows.ApplyBackgroundColour(colour);
    // The colour has been applied by now even if it is the same one; just the redrawing of all
    // windows is saved.
    if (colour == old)
        return;
    // Slideshows first, then the other projects.
    if (EngineInfo* engine = Engine())
        for (const ListHeader* list : { &engine->slideshows, &engine->waveProjekts })
            for (ListNode* node = FirstNode(list); node; node = NextNode(node))
                windows.RedrawProjektWindow(AsProjekt(node));
    windows.RedrawMainFrame();
}

// An index past the end gives the last slideshow: with three open, index 7 gives the third. A
// negative index or an empty list gives null.
ProjektInfo* SlideshowByIndex(int index)
{
    std::vector<ProjektInfo*> const slideshows = OpenSlideshows();
    if (slideshows.empty() || index < 0)
        return nullptr;
    return slideshows[std::min(size_t(index), slideshows.size() - 1)];
}

void ActivateSlideshowByIndex(int index)
{
    ProjektInfo* slideshow = SlideshowByIndex(index);
    if (!slideshow)
        return;
    if (slideshow->frameWindow)
        DocumentWindows().ActivateProjektFrame(slideshow);
    // The caption is refreshed also for a slideshow without a frame window.
    UpdateProjektCaption(slideshow);
}

void ShowSlideshowOverview(ProjektInfo* project)
{
    if (project)
        DocumentWindows().DrawSlideshowOverview(project);
}

// An id not listed gives an empty folder with `kind` left at 2; ShowEffectLibraryFolder takes the
// empty folder as nothing to show.
std::string EffectLibraryFolder(uint32_t id, int& kind)
{
    const ProgramSettings& settings = Settings();
    kind = 2;
    switch (id) {
    case 33659:
        return settings.IFXDirectory;
    case 33660:
        return settings.AFXDirectory;
    case 33745:
        return InFolder(settings.IFXDirectory, "Video Mix FX");
    case 33746:
        return settings.VisualsDirectory;
    case 22767:
        kind = 0;
        return settings.SlideDirectory;
    case 22768:
        kind = 0;
        return settings.TitleDirectory;
    default:
        return {};
    }
}

void ShowEffectLibraryFolder(uint32_t id)
{
    int kind = 0;
    std::string const folder = EffectLibraryFolder(id, kind);
    if (!folder.empty())
        DocumentWindows().ShowFolderInMediaPool(kind, folder);
}

// Switches between the standard layout and the one with the arranger at full size. Playback is
// stopped first, and both docked windows are hidden while the others are placed and shown again at
// the end in either case. A caller that wants one of them hidden has to do that afterwards.
void ToggleFullSizeArranger(ProjektInfo* project)
{
    DocumentWindowService& windows = DocumentWindows();
    if (Audio().IsPlaying()) {
        Audio().StopPlayback();
        Audio().ClearSpaceStopLatch();
    }
    windows.ShowMediaPool(false);
    windows.ShowMonitorWindow(false);
    if (s_layout.layout == kStandardLayout) {
        // Leaves all bits of the standard layout set but the lowest, whatever single windows were
        // hidden before.
        s_layout.layout = kStandardLayout & ~1;
        windows.PlaceChildWindowsFor(false);
        windows.LayoutArrangementWindow(project);
    } else {
        s_layout.layout = kStandardLayout;
        windows.PlaceChildWindowsFor(true);
        windows.ArrangeChildWindows();
    }
    windows.ShowMediaPool(true);
    windows.ShowMonitorWindow(true);
}

void ToggleMonitorWindow(ProjektInfo* project)
{
    ToggleDockedWindow(project, kLayoutMonitorShown, DocumentWindows().HasMonitorWindow(),
                       &DocumentWindowService::ShowMonitorWindow);
}

void ToggleMediaPool(ProjektInfo* project)
{
    ToggleDockedWindow(project, kLayoutMediaPoolShown, DocumentWindows().HasMediaPool(),
                       &DocumentWindowService::ShowMediaPool);
}

void ToggleTooltips()
{
    Settings().Flags2 ^= kFlags2ToolTips;
    // Read back after the flip, so the windows receive the new state.
    DocumentWindows().ApplyTooltips((Settings().Flags2 & kFlags2ToolTips) != 0);
}

void ToggleOutputDevice()
{
    // The state to switch to, not the current one; the same value goes to the setting and to the
    // sound output, so the two agree.
    bool const direct = !(Settings().Flags2 & kFlags2DirectSound);
    if (direct)
        Settings().Flags2 |= kFlags2DirectSound;
    else
        Settings().Flags2 &= ~kFlags2DirectSound;
    DocumentWindows().SelectSoundOutput(direct);
}

// Gives an empty text rather than null for an unknown key, because OpenWebLink builds a
// std::string from the result.
const char* DefaultWebAddress(const char* key)
{
    for (const WebLink& link : kWebLinks)
        if (std::strcmp(link.key, key) == 0)
            return link.address;
    return "";
}

bool OpenWebLink(const char* key)
{
    DocumentWindowService& windows = DocumentWindows();
    std::string address = DefaultWebAddress(key);
    std::string const skinFile = windows.SkinDescriptionFile();
    if (!skinFile.empty()) {
        // Room for 2048 characters and the terminating zero; a longer entry is cut.
        std::array<char, 2049> buffer {};
        // The built-in address is passed as the default, so it stays in use when the skin file has
        // no entry for the key.
        win::GetPrivateProfileString("WEB", key, address.c_str(), buffer.data(), win::DWORD(buffer.size()),
                                     skinFile.c_str());
        address = buffer.data();
    }
    return windows.OpenWebAddress(address);
}

void WindowLayoutCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    switch (id) {
    case 33587:
        ToggleFullSizeArranger(project);
        break;
    // Two ids lead to the same monitor toggle.
    case 59399:
    case 33798:
        ToggleMonitorWindow(project);
        break;
    case 33588:
        ToggleMediaPool(project);
        break;
    default:
        break;
    }
}

void InterfaceCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    switch (id) {
    case 33799:
        DocumentWindows().ToggleInterfaceMode();
        break;
    case 33789:
        DocumentWindows().ToggleStoryboard(project);
        break;
    case 33473:
        ToggleTooltips();
        break;
    case 33576:
        ToggleTimeDisplay(project);
        break;
    case 33489:
        ToggleOutputDevice();
        break;
    default:
        break;
    }
}

void WebLinkCommand(CRud4Doc&, ProjektInfo*, uint32_t id)
{
    for (const WebLink& link : kWebLinks)
        if (link.id == id)
            OpenWebLink(link.key);
}

void WindowLayoutRule(CRud4Doc&, ProjektInfo*, uint32_t id, CommandState& state)
{
    int32_t const layout = s_layout.layout;
    switch (id) {
    case 33587:
        // Checked for any departure from the standard layout, so also after one docked window was
        // hidden from it.
        state.check = layout != kStandardLayout ? 1 : 0;
        break;
    case 59399:
        state.check = (layout & kLayoutMonitorShown) ? 1 : 0;
        // A missing window disables the item with a reason, while the check mark still follows the
        // layout bit.
        if (!DocumentWindows().HasMonitorWindow()) {
            state.enabled = false;
            state.reason = kNoMonitor;
        }
        break;
    case 33588:
        state.check = (layout & kLayoutMediaPoolShown) ? 1 : 0;
        if (!DocumentWindows().HasMediaPool()) {
            state.enabled = false;
            state.reason = kNoMediaPool;
        }
        break;
    default:
        break;
    }
}

void InterfaceRule(CRud4Doc&, ProjektInfo* project, uint32_t id, CommandState& state)
{
    switch (id) {
    case 33789:
        // The && binds before the ?:, so a missing project gives an unchecked item.
        state.check = project && project->displayType != 1 ? 1 : 0;
        break;
    case 33473:
        state.check = (Settings().Flags2 & kFlags2ToolTips) ? 1 : 0;
        break;
    case 33576:
        state.check = (Settings().TimeWindowFlags & kTimeWindowShown) ? 1 : 0;
        break;
    case 33489:
        state.check = (Settings().Flags2 & kFlags2DirectSound) ? 1 : 0;
        // Written on each call, so the item is enabled again as soon as playback has ended.
        state.enabled = !Audio().IsPlaying();
        break;
    default:
        break;
    }
}

void SlideshowMenuCommand(CRud4Doc&, ProjektInfo*, uint32_t id)
{
    ActivateSlideshowByIndex(int(id) - kFirstSlideshowItem);
}

void SlideshowMenuRule(CRud4Doc&, ProjektInfo* project, uint32_t id, CommandState& state)
{
    ProjektInfo* slideshow = SlideshowByIndex(int(id) - kFirstSlideshowItem);
    // Compares pointers, so the item is checked when its slideshow is the project the rule was
    // called for.
    state.check = slideshow && slideshow == project ? 1 : 0;
}

void ButtonPopupCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    DocumentWindows().ShowButtonPopupMenu(project, id);
}

void EffectLibraryCommand(CRud4Doc&, ProjektInfo*, uint32_t id) { ShowEffectLibraryFolder(id); }

void OverviewCommand(CRud4Doc&, ProjektInfo* project, uint32_t) { ShowSlideshowOverview(project); }

void BackgroundColourCommand(CRud4Doc&, ProjektInfo*, uint32_t) { ChooseBackgroundColour(); }

void MinimizeWaveWindowsCommand(CRud4Doc&, ProjektInfo*, uint32_t)
{
    // Projects without a frame window have nothing to minimize and are passed over.
    if (EngineInfo* engine = Engine())
        for (ListNode* node = FirstNode(&engine->waveProjekts); node; node = NextNode(node))
            if (AsProjekt(node)->frameWindow)
                DocumentWindows().MinimizeProjektWindow(AsProjekt(node));
}

void MarkerFlagCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    // A program-wide setting, flipped even without a project; the project is needed just for the
    // redraw.
    Settings().Flags3 ^= kFlags3MarkerBit;
    if (project)
        Shell().RedrawMarkers(project);
}

void TransportFlagCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    // Flips the direction flag of this project alone and does not start or stop playback.
    if (project)
        project->playbackWord ^= kPlayBackwards;
}

void FrameSelectionCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    // Switches the mode on and never off, so a second call changes nothing; FrameSelectionRule
    // disables the item while it is on.
    if (project && project->kind == kProjektSlideshow)
        DragState().frameSelection = true;
}

void FrameSelectionRule(CRud4Doc&, ProjektInfo* project, uint32_t, CommandState& state)
{
    state.enabled = project && project->kind == kProjektSlideshow && !DragState().frameSelection;
}

void WebLinkRule(CRud4Doc&, ProjektInfo*, uint32_t, CommandState& state)
{
    // The id is ignored because all web links depend on the same ability to open an address.
    if (!DocumentWindows().CanOpenWebAddresses()) {
        state.enabled = false;
        state.reason = kNoBrowser;
    }
}

}  // namespace vistrel
