/*
 * Maps the numeric command ids of a document to handlers and to the rules that enable or check
 * their menu items. DispatchDocumentCommand finds the row for an id, asks the matching update rule
 * whether the command may run, and then calls the handler with the document, its project and the
 * id. One handler often serves several ids and tells them apart by the id it receives. Handlers
 * mostly pass the work to the editing functions or to a service. The two static tables hold the
 * mapping, and a command's rule is looked up separately from its handler, so a new command may
 * need a row in both.
 */
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"

#include "editing/DocumentCommandService.h"
#include "editing/DocumentWindowService.h"
#include "editing/EmailSlideshow.h"
#include "editing/HalveSlideshow.h"
#include "editing/InternetConnectionCommand.h"
#include "editing/WebPublishingCommand.h"
#include "editing/UploadWizardCommand.h"
#include "editing/OfflineAudioCommands.h"
#include "editing/StereoSplit.h"
#include "editing/PictureClippingCommands.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "editing/PictureEffectCommands.h"
#include "editing/PictureTestCommand.h"
#include "editing/RubberCurveEditing.h"
#include "editing/VideoFrameStep.h"
#include "editing/Markers.h"
#include "editing/CdCommands.h"
#include "editing/ObjectDialogCommands.h"
#include "editing/ObjectProcessing.h"
#include "editing/OfflinePlugInCommand.h"
#include "editing/ObjectPropertiesCommand.h"
#include "editing/PositionCommands.h"
#include "editing/PresetCommands.h"
#include "editing/QuickAudioPresets.h"
#include "editing/RangeEditingCommands.h"
#include "editing/ClipboardProjekts.h"
#include "editing/RangeEditing.h"
#include "editing/Ranges.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "editing/RasterCommands.h"
#include "editing/SaveProjektAs.h"
#include "editing/Rud4Doc.h"
#include "editing/SelectionCommands.h"
#include "editing/SpectralEditorCommands.h"
#include "editing/SlideshowOperations.h"
#include "editing/StoryboardMoves.h"
#include "editing/Subtitles.h"
#include "editing/TakeCommands.h"
#include "editing/TrackObjects.h"
#include "editing/WindowCommands.h"
#include "editing/ZoomCommands.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/HalveRate.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <vector>

namespace vistrel {

namespace {

    // The bit of Settings().Flags that turns on the update rules marked as switched. While it is
    // clear those rules are skipped, so their handlers cannot rely on them.
    constexpr int32_t kMenuStateSwitch = 0x80;
    constexpr long kOnlySlideshows = 1835;
    constexpr long kOnlyWaveProjekts = 1834;
    constexpr long kWaveInUse = 1837;
    constexpr long kNoVisualObjects = 2095;
    constexpr long kNoRestorationObject = 2558;
    // The text of the read-only refusal has no string-table entry.
    constexpr const char* kReadOnlyText = "This project is write-protected and cannot be changed.";

    // A true result tells the calling handler to return without doing its work. Handlers that use
    // it ask before they change the project or open a dialog, because the request was then spent
    // on leaving help mode.
    bool HelpGate() { return DocumentWindows().LeaveHelpMode(); }

    bool IsWaveWithLength(const ProjektInfo* p)
    {
        // Read-only blocks a wave project only when it is also file-backed; a read-only one that
        // is not file-backed passes this test. A length of 0 fails it, so the callers may assume
        // there are samples to work on.
        return p && p->kind == kProjektWave && p->length > 0
            && !((p->sampleFlags & kSampleInFile) && (p->projektFlags & kProjektReadOnly));
    }

    // Walks the tracks and their objects and hands the sample flags of the source of each selected
    // object to the test, stopping at the first that passes. Objects without a source are skipped.
    // A wave project or a null one gives false, so rules built on this need no check of their own.
    template <typename F> bool AnySelected(const ProjektInfo* p, F&& test)
    {
        if (!p || p->kind != kProjektSlideshow)
            return false;
        // The cast takes the address of the list node as the address of the track, so the node
        // must stay at the very start of SampleInfo.
        for (ListNode* t = FirstNode(&p->tracks); t; t = NextNode(t))
            for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); e; e = NextNode(e)) {
                const PlayListEntry* entry = AsEntry(e);
                if ((entry->flags & kEntrySelected) && entry->sourceTrack && test(entry->sourceTrack->sampleFlags))
                    return true;
            }
        return false;
    }

    // Handlers.
    void Nothing(CRud4Doc&, ProjektInfo*, uint32_t) { NoOperation(); }

    void Export(CRud4Doc&, ProjektInfo* p, uint32_t id) { Media().RunExportCommand(p, id); }

    void EmailSlideshow(CRud4Doc& document, ProjektInfo* p, uint32_t) { MailSlideshow(document, p); }

    void Undo(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        if (HelpGate())
            return;
        // The table sends 32968 and 32969 here, so whatever is not the undo id is the redo.
        if (id == 32968)
            UndoProjekt(p);
        else
            RedoProjekt(p);
        DocumentWindows().RedrawProjektWindow(p);
        Shell().RedrawProjekt(p);
    }

    void Duplicate(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (!HelpGate())
            DuplicateSelectedObjects(p);
    }

    void SelectAll(CRud4Doc&, ProjektInfo* p, uint32_t) { RequireSlideshow(p); }

    void TrackOperationCommand(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        if (!RequireSlideshow(p))
            return;
        switch (id) {
        case 32815:
            LockSelectedObjects(p);
            break;
        case 32817:
            UnlockSelectedObjects(p);
            break;
        case 32818:
            // The offset belongs to a single position. It is set while the start and end markers
            // coincide, and the command does nothing when they enclose a range.
            if (!HasMarkedRange(p))
                SetSnapOffsetAtRangeStart(p);
            break;
        case 32819:
            // The flag is the one DeleteKeyInView uses as well; 32864 runs the same deletion with
            // the flag off. A change to one of these calls makes the key and the button differ.
            DeleteSelectedObjects(p, true);
            break;
        case 32864:
            DeleteSelectedObjects(p, false);
            break;
        case 32939:
            DuplicateObjectsInPlace(p, TrackOperation::DuplicateSelected);
            break;
        case 32941:
            ToggleSelection(p);
            break;
        default:
            break;
        }
    }

    void ObjectColour(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (RequireSlideshow(p))
            ChooseObjectColor(p);
    }

    void HalveRate(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        // Slideshows take a path of their own, and the test for being in use that follows applies
        // to other projects. HalveRule matches this: it restricts wave projects and leaves a
        // slideshow's state alone.
        if (p && p->kind == kProjektSlideshow) {
            HalveSlideshowRate(p);
            return;
        }
        // The objects of the slideshows playing it would lose their place.
        if (ProjektIsInUse(p)) {
            MessageBoxId(kWaveInUse, 0);
            return;
        }
        // Playback has to end before the samples are rewritten, since it may be reading the same
        // project.
        Audio().StopPlayback();
        HalveSampleRate(p);
    }

    // The destructive processes of the wave project's menu.
    void WaveProcess(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // The length is tested here although the WaveWithLength rule covers these ids too: that
        // rule is a switched one and does not run while the menu state switch is off.
        if (HelpGate() || !IsWaveWithLength(p))
            return;
        Audio().ProcessWaveProjekt(p, id);
        DocumentWindows().RedrawProjektWindow(p);
    }

    void RebuildPeaks(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (HelpGate())
            return;
        // A project that fails the test gets no new peaks but is still redrawn.
        if (IsWaveWithLength(p))
            BuildProjektPeaks(p, 0, p->length);
        Shell().RedrawProjekt(p);
    }

    void ClearUndo(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (RequireSlideshow(p))
            ClearUndoList(p);
    }

    void LoadSlideshow(CRud4Doc&, ProjektInfo*, uint32_t id)
    {
        if (HelpGate())
            return;
        // Both load commands share this handler: 33071 opens with mode 0 and 33842 with mode 1.
        DocumentWindows().OpenSlideshowCommand(id == 33071 ? 0 : 1);
        DocumentWindows().RedrawMainFrame();
    }

    void RemoveSlideshow(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        // The project is closed here, so p must not be used after this line. The redraw that
        // follows therefore concerns the main frame and not the project's window.
        CloseProjekt(p);
        DocumentWindows().RedrawMainFrame();
    }

    void PictureClipping(CRud4Doc&, ProjektInfo* p, uint32_t id) { PictureClippingCommand(p, id); }
    // Shift+Del, Ctrl+Ins and Shift+Ins are the keys of the slide clipboard
    // and of the range clipboard alike. On the timeline a marked range
    // decides: Cut and Copy take the range of all tracks, and Paste inserts
    // the range clipboard when a range was cut or copied last. On the
    // storyboard, and on a timeline without a marked range, they act on the
    // selected slide.
    bool s_rangeClippedLast = false;

    bool ClipboardKeysTakeRange(const ProjektInfo* p)
    {
        return p && !IsStoryboardLayout(p) && HasMarkedRange(p);
    }
    // True when Paste should insert a range: the project is on the timeline, the last cut or copy
    // took a range, and the clipboard holds a project of the same kind as this one. If any of
    // these fails, Paste falls back to the slide clipboard. A marked range is not required,
    // because pasting needs only a place.
    bool ClipboardKeysPasteRange(const ProjektInfo* p)
    {
        return p && !IsStoryboardLayout(p) && s_rangeClippedLast && GetClipboardProjekt(p->kind);
    }

    void StoryboardClipboardCommand(CRud4Doc& d, ProjektInfo* p, uint32_t id)
    {
        // Paste leaves s_rangeClippedLast untouched, so the same range can be pasted several times
        // in a row.
        if (id == 33814) {
            if (ClipboardKeysPasteRange(p))
                RangeClipboardCommand(d, p, 57637);
            else
                PasteStoryboardObjects(p);
            return;
        }
        // Decided anew on every cut and copy. Copying a slide after a range clears the flag, and
        // the next Paste then takes the slide instead of the older range.
        s_rangeClippedLast = ClipboardKeysTakeRange(p);
        // RangeClipboardCommand is driven by the ids of the range menu, so the key ids are
        // translated: 33812 becomes 57635 for Cut and 33813 becomes 57634 for Copy, just as Paste
        // passes 57637 above.
        if (s_rangeClippedLast)
            RangeClipboardCommand(d, p, id == 33812 ? 57635 : 57634);
        else if (id == 33812)
            CutStoryboardObject(p);
        else
            CopyStoryboardObject(p);
    }
    // The range menu's Cut and Copy fill the range clipboard as well.
    void RangeClipboardMenuCommand(CRud4Doc& d, ProjektInfo* p, uint32_t id)
    {
        // Keeps the menu and the keys in step: after a Cut or Copy from the menu, the Paste key
        // inserts the range. The other range commands go straight to RangeClipboardCommand in the
        // table and leave the flag as it is.
        if (id == 57634 || id == 57635)
            s_rangeClippedLast = true;
        RangeClipboardCommand(d, p, id);
    }
    void JoinWithNext(CRud4Doc&, ProjektInfo* p, uint32_t) { JoinWithNextObject(p); }
    // The takes go beside their video sources.
    void SaveTakes(CRud4Doc&, ProjektInfo* p, uint32_t) { SaveSelectedTakes(p, {}, nullptr); }
    void PresetFile(CRud4Doc&, ProjektInfo* p, uint32_t id) { PresetFileCommand(p, id); }
    void SlideshowOperation(CRud4Doc&, ProjektInfo* p, uint32_t id) { SlideshowOperationCommand(p, id); }
    void ResetVideoEffects(CRud4Doc&, ProjektInfo* p, uint32_t) { ResetPictureEffects(p, false); }
    void PictureEffectToggle(CRud4Doc&, ProjektInfo* p, uint32_t id) { TogglePictureEffect(p, id); }
    void PictureMovement(CRud4Doc&, ProjektInfo* p, uint32_t id) { PictureMovementCommand(p, id); }
    void VolumeCurve(CRud4Doc&, ProjektInfo* p, uint32_t) { ToggleVolumeCurve(p); }
    // The Dynamic Effects Editor opens on the current object when it is selected.
    void DynamicFxEditor(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        PlayListEntry* object = FindFocusObject(p);
        // An object that has the focus but is not selected is passed over, and nothing is
        // reported.
        if (object && (object->flags & kEntrySelected))
            Effects().OpenDynamicFxEditor(p, object);
    }
    void PreviewSelected(CRud4Doc&, ProjektInfo* p, uint32_t) { Video().PreviewSelectedObject(p); }
    void TitleEditor(CRud4Doc&, ProjektInfo* p, uint32_t) { Video().EditTitle(p, FindFocusObject(p)); }
    void TitlePreset(CRud4Doc&, ProjektInfo* p, uint32_t) { Video().SaveTitlePreset(p, FindFocusObject(p)); }
    // The current object, when it is selected and its source is exactly a
    // video or exactly a picture: what the picture restoration works on.
    PlayListEntry* RestorableObject(const ProjektInfo* p)
    {
        PlayListEntry* object = GetCurrentObject(p);
        if (!object || !(object->flags & kEntrySelected) || !object->sourceTrack)
            return nullptr;
        // The whole flags word is compared and not a single bit, so a source with any further flag
        // set is refused, even if it is a video or a picture.
        int32_t const flags = object->sourceTrack->sampleFlags;
        return flags == kSampleVideo || flags == kSamplePicture ? object : nullptr;
    }
    void MasterFFTFilter(CRud4Doc&, ProjektInfo* p, uint32_t) { Effects().EditMasterFFTFilter(p); }
    void PictureRestorationCommand(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (PlayListEntry* object = RestorableObject(p))
            Video().OpenPictureRestoration(p, object);
        else
            MessageBoxId(kNoRestorationObject, 0);
    }
    // Full-screen playback needs something to see; the display mode is
    // chosen first when none has been stored. The monitor comes back with
    // its frame, docked in the main window again.
    void FullScreenPlayback(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (!FindFirstVisualEntry(p)) {
            MessageBoxId(kNoVisualObjects, 0);
            return;
        }
        std::string const ini = ProgramIniPath().string();
        // The default of -1 marks a missing entry. The function returns an unsigned number, so it
        // comes back as the largest UINT and has to be compared as one. The display setup runs
        // only in that case, and its result 0 ends the command before playback starts.
        if (win::GetPrivateProfileInt("Setup", "DDExclSurfaceWidth", -1, ini.c_str()) == win::UINT(-1)
            && Video().SetupFullScreenDisplay() == 0)
            return;
        Video().PlaySlideshowFullScreen(p);
        DocumentWindows().ArrangeChildWindows();
    }
    void DocumentDialog(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // The id is passed on unchanged because RunDocumentDialog chooses the dialog by it. A new
        // dialog needs a table row here and a case in the registered service.
        if (!HelpGate())
            CommandSubsystems().RunDocumentDialog(id, p);
    }
    void FullScreenOptions(CRud4Doc&, ProjektInfo*, uint32_t)
    {
        Video().SetupFullScreenDisplay();
    }
    void TransitionCommand(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // The plug-in slot menu is offered the id first. When it takes it, the id must not reach
        // the transition command as well, since it would be read there as a choice of transition.
        if (!RoutePlugInSlotMenuCommand(id))
            Video().TransitionCommand(p, FindFocusObject(p), id);
    }
    // 33395 steps one frame forward and 33394 one frame back.
    void VideoFrameStepCommand(CRud4Doc&, ProjektInfo* p, uint32_t id) { StepStartByVideoFrame(p, id == 33395 ? 1 : -1); }
    void StartToBeginning(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        // The marker has to move first: the frame below is rendered at the start position read
        // from the project, and in the other order the picture would show the old place.
        StartMarkerToBeginning(p);
        if (p)
            Video().RenderVideoFrame(p, p->markedRange.start);
    }
    void EndToEnd(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        EndMarkerToEnd(p);
        // Rendered 45 position units before the end marker and not on it. The marker is read after
        // EndMarkerToEnd has moved it.
        if (p)
            Video().RenderVideoFrame(p, p->markedRange.end - 45);
    }
    void StartToZero(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        if (!HelpGate())
            StartMarkerToZero(p);
    }
    void EndToArrangementEnd(CRud4Doc&, ProjektInfo* p, uint32_t) { EndMarkerToArrangementEnd(p); }
    void StartMarkerGridStep(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        if (HelpGate() || !p)
            return;
        // One command moves by several grid steps: 4 in the bars-and-beats display and 5 in the
        // other time formats. 33311 goes forward and 33312 back, so in bars and beats they pass 4
        // and -4.
        int32_t const steps = p->timeFormat == kTimeFormatBarsBeats ? 4 : 5;
        StepCursorOnGrid(p, "S", id == 33311 ? steps : -steps, GetGridFactor(*p), 0, false, false);
        // Reads the start marker after the step, so that the transport shows the new position.
        DocumentWindows().ShowTransportPosition(p, p->markedRange.start);
    }
    void StartMarkerRasterStep(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        // The step is dropped during playback, with no message. StartMarkerRulerStep keeps the
        // same rule.
        if (!Audio().IsPlaying())
            StepCursorByRaster(p, "S", 1, 10);
    }
    void StartMarkerRulerStep(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // 33650 moves one ruler unit forward and 33653 one back.
        if (!Audio().IsPlaying())
            StepCursorByRulerUnit(p, "S", id == 33650 ? 1 : -1, 10);
    }
    void RangeMarkers(CRud4Doc&, ProjektInfo* p, uint32_t) { CreateRangeMarkers(p); }
    void NumberedMarker(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // The ids do not follow the marker numbers. 33026 to 33031 give 1 to 6, 33036 gives 7, and
        // 33033 to 33035 give 8 to 10. 33036 has to be tested first, because the last formula
        // would turn it into 11. The id between the two groups, 33032, has a row of its own that
        // does nothing.
        int32_t const n = id == 33036 ? 7 : id <= 33031 ? int32_t(id - 33026) + 1 : int32_t(id - 33033) + 8;
        SetCursorEntry(p, n, true);
    }
    void RangeMoveCommand(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // One row for each id the command table sends here, so an id added there needs a row here
        // as well; without one the command does nothing. The direction picks the function, the
        // kind says how the range moves, and the amount carries a number for the Shift rows alone.
        // Shift amounts are signed and agree with the direction: the left rows have -1 and -20,
        // the right rows 1 and 20.
        static constexpr struct {
            uint32_t id;
            bool right;
            RangeMove kind;
            int32_t amount;
        } kMoves[] = {
            { 32779, false, RangeMove::Mirror, 0 },
            { 32780, true, RangeMove::Mirror, 0 },
            { 32781, true, RangeMove::All, 0 },
            { 32782, false, RangeMove::ToEnds, 0 },
            { 32783, true, RangeMove::ToEnds, 0 },
            { 32784, false, RangeMove::Shift, -1 },
            { 32785, true, RangeMove::Shift, 1 },
            { 33067, false, RangeMove::Shift, -20 },
            { 33068, true, RangeMove::Shift, 20 },
            { 33024, false, RangeMove::Collapse, 0 },
            { 33025, true, RangeMove::Collapse, 0 },
        };
        // The ids in the table are distinct, so at most one row runs although the loop does not
        // stop at a match.
        for (const auto& m : kMoves)
            if (m.id == id) {
                if (m.right)
                    MoveRangeRight(p, m.kind, m.amount);
                else
                    MoveRangeLeft(p, m.kind, m.amount);
            }
    }
    void SplitAtStart(CRud4Doc&, ProjektInfo* p, uint32_t) { SplitSelectedAtStart(p); }
    void SplitAtEnd(CRud4Doc&, ProjektInfo* p, uint32_t) { SplitSelectedAtEnd(p); }
    void OwnStretch(CRud4Doc&, ProjektInfo* p, uint32_t) { ToggleOwnStretch(p); }
    void Fades(CRud4Doc&, ProjektInfo* p, uint32_t) { ToggleObjectFades(p); }
    void Pairs(CRud4Doc&, ProjektInfo* p, uint32_t id) { SetPairPositions(p, id); }
    // The offline processing of the selected objects' sources.
    void OfflineObjectProcess(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        ProcessCommand command;
        command.project = p;
        command.command = int32_t(id);
        // The factor keeps the initial value of ProcessCommand, as these commands have no
        // parameter to ask for. Those that have one go through AskedObjectProcess.
        ProcessSelectedObjects(command, true);
    }
    void OfflinePlugIns(CRud4Doc&, ProjektInfo* p, uint32_t) { RunOfflinePlugInCommand(p); }
    // The commands with a parameter: the factor asked for first.
    void AskedObjectProcess(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        ProcessCommand command;
        command.project = p;
        command.command = int32_t(id);
        // The question comes before any processing, so a false answer leaves the objects as they
        // were.
        if (!AskProcessFactor(p, int32_t(id), command.factor))
            return;
        ProcessSelectedObjects(command, true);
    }
    void VolumeStep(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        PlayListEntry* object = GetCurrentObject(p);
        if (!object)
            return;
        // The old volume is kept for the comparison below. A step that changes nothing, for
        // instance because the volume cannot go further, then neither counts as a change nor
        // leaves an undo step that would undo nothing.
        int32_t const volume = object->volume;
        SetObjectVolumeStep(object, int32_t(id));
        if (object->volume != volume) {
            ++p->changeCounter;
            CreateUndoProjekt(p);
        }
    }
    void StereoSplit(CRud4Doc&, ProjektInfo* p, uint32_t) { SplitStereoCommand(p); }
    void SpectralEditor(CRud4Doc&, ProjektInfo* p, uint32_t id) { RunSpectralEditorCommand(p, int32_t(id)); }
    void QuickAudioPreset(CRud4Doc&, ProjektInfo* p, uint32_t id) { ApplyQuickAudioPreset(p, id); }
    // 33592 raises the pitch by one step and 33593 lowers it.
    void Pitch(CRud4Doc&, ProjektInfo* p, uint32_t id) { StepPitch(p, id == 33592 ? 1 : -1); }

    void Save(CRud4Doc&, ProjektInfo* p, uint32_t id) { SaveCommand(p, id); }
    void Zoom(CRud4Doc&, ProjektInfo* p, uint32_t id) { ZoomCommand(p, id); }

    void Units(CRud4Doc&, ProjektInfo* p, uint32_t id)
    {
        // A table, because the codes do not run in the order of the ids: 32885 has code 2, 32886
        // has 12, and 32889 has 6. UnitsCheck serves the same six ids, so a new unit needs both.
        static constexpr struct {
            uint32_t id;
            int32_t code;
        } kCodes[] = { { 32884, 1 }, { 32885, 2 }, { 32889, 6 }, { 32886, 12 }, { 32887, 13 }, { 32888, 16 } };
        for (const auto& c : kCodes)
            if (c.id == id)
                SetTimeFormatFromMenu(p, c.code);
    }
    void Tempo(CRud4Doc&, ProjektInfo* p, uint32_t id) { SetTempoCommand(p, id); }
    // 33302 steps the tempo up and 33303 down. RasterStep below splits its two ids in the same
    // way.
    void TempoStep(CRud4Doc&, ProjektInfo* p, uint32_t id) { StepTempo(p, id == 33302 ? 1 : -1); }
    // The ids are consecutive, so the raster number is the distance from the first: 33451 gives 0
    // and 33459 gives 8. The subtraction holds only for ids within the table's range.
    void Raster(CRud4Doc&, ProjektInfo* p, uint32_t id) { SetRaster(p, int32_t(id - 33451)); }
    void RasterStep(CRud4Doc&, ProjektInfo* p, uint32_t id) { StepRaster(p, id == 33304 ? 1 : -1); }
    void GridOff(CRud4Doc&, ProjektInfo* p, uint32_t) { SetGridSwitch(p, 0); }
    void GridOn(CRud4Doc&, ProjektInfo* p, uint32_t) { SetGridSwitch(p, 1); }
    void GridToggle(CRud4Doc&, ProjektInfo* p, uint32_t) { ToggleGridSwitch(p); }
    void TransportDisplay(CRud4Doc&, ProjektInfo* p, uint32_t) { UpdateGridDisplay(p); }
    void OpenRecordWindow(CRud4Doc&, ProjektInfo* p, uint32_t) { Audio().OpenRecordWindow(p); }
    void ToggleMixerWindow(CRud4Doc&, ProjektInfo* p, uint32_t) { Audio().ToggleMixerWindow(p); }
    void ChooseCaptureSource(CRud4Doc&, ProjektInfo* p, uint32_t) { Audio().ChooseCaptureSource(p); }
    void EditTrackDamping(CRud4Doc&, ProjektInfo* p, uint32_t) { Audio().EditTrackDamping(p, GetCurrentObject(p)); }
    // The qualification is needed here and in the handlers below: the command handler named Tempo
    // in this unnamed namespace hides the service function of the same name, and a plain Tempo()
    // would not compile.
    void BpmFinder(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().RunBpmFinder(p); }
    void LoopFinder(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().RunLoopFinder(p); }
    void Gater(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().RunGater(p); }
    void EditPicture(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().EditPictureExternally(p); }
    void ExternalEditorPath(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().ChooseExternalEditor(p); }
    void SongWizard(CRud4Doc&, ProjektInfo* p, uint32_t) { vistrel::Tempo().OpenSongWizard(p); }
    // The record commands reaching a document end any recorder still open
    // (the main window opens a new one itself).
    void CloseRecorderCommand(CRud4Doc&, ProjektInfo*, uint32_t id)
    {
        // Null names no particular project, which is how a recorder belonging to another project
        // is closed too.
        Audio().CloseRecorderForProjekt(nullptr);
        if (id != 33533)
            DocumentWindows().RedrawMainFrame();
    }
    void NotYetImplemented(CRud4Doc&, ProjektInfo*, uint32_t) { MessageBoxText("Not yet implemented."); }
    void SecondDisplaySwitch(CRud4Doc&, ProjektInfo* p, uint32_t)
    {
        // The value is brought back to exactly 0 or 1, which matters because SecondDisplayCheck
        // shows the check mark for 1 and not for other non-zero values.
        if (p)
            p->secondDisplaySwitch = p->secondDisplaySwitch ? 0 : 1;
    }

    // Update rules.
    void EditableRange(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = HasEditableRange(p); }
    void MarkedRange(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = HasMarkedRange(p); }
    void WaveWithLength(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = IsWaveWithLength(p); }
    void HalveRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // A switch to slideshows is left open on purpose: for a project that is not a wave the
        // state stays as it came in, since HalveRate handles slideshows as well.
        if (p && p->kind == kProjektWave)
            s.enabled = IsWaveWithLength(p);
    }
    void SlideshowOnly(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // Tests the kind directly instead of calling RequireSlideshow, which would open a message
        // box whenever a menu is updated.
        s.enabled = p && p->kind == kProjektSlideshow;
    }
    void HasMarkers(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = p && p->markerCount > 0; }
    void AudioSelected(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // Needs a source with one of the two lowest flag bits set that is not MIDI. One such
        // object in the selection is enough, even if the others are pictures. PairRule uses the
        // same two bits but accepts MIDI as well.
        s.enabled = AnySelected(p, [](int32_t f) { return (f & 3) && !(f & kSampleMidi); });
    }
    void MidiSelected(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.enabled = AnySelected(p, [](int32_t f) { return (f & kSampleMidi) != 0; });
    }
    void PictureFrameSelected(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.enabled = AnySelected(p, [](int32_t f) { return (f & kSamplePicture) != 0; });
    }
    void PairRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.enabled = AnySelected(p, [](int32_t f) { return (f & 3) != 0; });
    }
    void StereoRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = CanSplitStereo(p); }
    void UndoRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // The oldest entry cannot be undone. With 3 entries and nothing undone, 1 < 3 allows an
        // undo; after two undos 3 < 3 is false and the command is disabled. A single entry gives 1
        // < 1, so there is nothing to undo either.
        s.enabled = p && p->redoCount + 1 < p->undoCount;
    }
    void RedoRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = p && p->redoCount > 0; }
    void Enable(CRud4Doc&, ProjektInfo*, uint32_t, CommandState& s) { s.enabled = true; }
    void GridOffCheck(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // With no project neither this rule nor GridOnCheck sets a check mark; with one, exactly
        // one of the two does.
        s.check = p && p->gridSwitch == 0 ? 1 : 0;
    }
    void GridOnCheck(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.check = p && p->gridSwitch != 0 ? 1 : 0;
    }
    void SecondDisplayCheck(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.check = p && p->secondDisplaySwitch == 1 ? 1 : 0;
    }
    void UnitsCheck(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        s.check = IsTimeFormatChecked(p, id) ? 1 : 0;
    }
    void TempoCheck(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        s.check = IsTempoChecked(p, id) ? 1 : 0;
    }
    void RasterCheck(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        s.check = IsRasterChecked(p, id) ? 1 : 0;
    }
    void FiveFrames(CRud4Doc&, ProjektInfo*, uint32_t, CommandState& s)
    {
        // The limit is strict: at exactly 10 frames per second the command is disabled.
        s.enabled = Video().SmpteFrameRate() > 10.0;
    }
    void OwnStretchRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // Enabled by a selected object and checked by that object's own state, so the two results
        // are set independently and the item can be enabled without a check mark.
        s.enabled = GetSelectedObject(p, nullptr) != nullptr;
        s.check = IsOwnStretchChecked(p) ? 1 : 0;
    }
    void SplitRule(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        // The table sends two ids here: 33470 asks about a split at the start marker and 33471 at
        // the end marker. The null test must stay in front, because the markers are read from the
        // project to form the argument.
        s.enabled = p && CanSplitSelectedAt(p, id == 33470 ? p->markedRange.start : p->markedRange.end);
    }
    void FadesRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.check = IsObjectFadesChecked(p) ? 1 : 0;
    }
    void PasteStoryboardRule(CRud4Doc& d, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        // The same test as in StoryboardClipboardCommand, so that the item is judged by the
        // clipboard that Paste would really use. If one of the two changes, the other has to
        // follow.
        if (ClipboardKeysPasteRange(p))
            PasteRangeRule(d, p, id, s);
        else
            s.enabled = CanPasteStoryboard();
    }
    void JoinWithNextRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s) { s.enabled = CanJoinWithNext(p); }
    void ClippingRule(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        s.check = IsPictureClippingChecked(p, id) ? 1 : 0;
    }
    void PictureRestorationRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        // Wider than what the command can work on: a video or picture anywhere in the project
        // enables it. If no suitable object is selected, PictureRestorationCommand then answers
        // with its message, which tells the user more than a greyed item.
        s.enabled = RestorableObject(p) || FindFirstVideoOrPictureEntry(p);
    }
    void ResetEffectsRule(CRud4Doc&, ProjektInfo* p, uint32_t, CommandState& s)
    {
        s.enabled = CanResetPictureEffects(p);
    }
    void PictureEffectRule(CRud4Doc&, ProjektInfo* p, uint32_t id, CommandState& s)
    {
        s.check = IsPictureEffectChecked(p, id) ? 1 : 0;
    }

    // The commands, in the order the document's table keeps them.
    const std::vector<DocumentCommandEntry>& Commands()
    {
        // Each row gives the first and last id of a range, both included, then the handler and a
        // text saying why the command is unavailable. The table is built on the first call and
        // stays unchanged, so pointers to its rows remain valid. A search takes the first row that
        // fits, so a range must not cover an id that a later row is meant to serve. Rows with the
        // Nothing handler still matter: they make the document claim the id.
        static const std::vector<DocumentCommandEntry> table = {
            // File and project commands.
            { 33070, 33070, Save, nullptr },
            { 33071, 33071, LoadSlideshow, nullptr },
            { 33842, 33842, LoadSlideshow, nullptr },
            { 33072, 33072, Save, nullptr },
            { 57603, 57603, Save, nullptr },
            { 57604, 57604, Save, nullptr },
            { 33600, 33600, Save, nullptr },
            { 33807, 33807, RemoveSlideshow, nullptr },
            { 57612, 57612, EmailSlideshow, nullptr },
            { 33581, 33581, UploadWizardCommand, nullptr },
            { 33808, 33808, SlideshowOperation, nullptr },
            { 33818, 33818, SlideshowOperation, nullptr },
            { 24000, 24099, SlideshowMenuCommand, nullptr },
            { 33574, 33574, DocumentDialog, nullptr },
            { 33019, 33019, DocumentDialog, nullptr },
            { 33057, 33057, DocumentDialog, nullptr },
            { 33584, 33584, JukeboxExportCommand, nullptr },
            { 33611, 33611, Export, nullptr },
            { 33791, 33791, Export, nullptr },
            { 33599, 33599, Export, nullptr },
            { 33618, 33618, Export, nullptr },
            { 33940, 33940, Export, nullptr },
            { 33612, 33612, Export, nullptr },
            { 33609, 33609, PictureTestCommand, nullptr },
            { 33685, 33685, FullScreenPlayback, nullptr },
            { 33639, 33639, FullScreenOptions, nullptr },
            { 33480, 33480, CdDriveConfigurationCommand, nullptr },
            { 33520, 33520, DocumentDialog, nullptr },
            { 33061, 33061, DocumentDialog, nullptr },
            { 33596, 33596, InternetConnectionCommand, nullptr },
            { 22758, 22758, Nothing, nullptr },
            { 33701, 33703, WebLinkCommand, nullptr },
            { 33597, 33597, WebPublishingIndexCommand, nullptr },
            // Edit commands.
            { 32968, 32969, Undo, nullptr },
            { 33077, 33077, Duplicate, nullptr },
            { 33076, 33076, DeleteObjectsCommand, nullptr },
            { 32940, 32940, SelectAll, nullptr },
            { 32942, 32942, SplitAtRangeStartCommand, nullptr },
            { 33809, 33811, SplitAtRangeStartCommand, nullptr },
            { 33812, 33814, StoryboardClipboardCommand, nullptr },
            { 33864, 33864, JoinWithNext, nullptr },
            { 57635, 57635, RangeClipboardMenuCommand, nullptr },
            { 57634, 57634, RangeClipboardMenuCommand, nullptr },
            { 32804, 32804, RangeClipboardCommand, nullptr },
            { 57637, 57637, RangeClipboardCommand, nullptr },
            { 32806, 32806, RangeClipboardCommand, nullptr },
            { 32812, 32813, GroupCommand, nullptr },
            { 33267, 33267, SaveTakes, nullptr },
            { 33564, 33564, AddTrackCommand, nullptr },
            { 32973, 32973, ObjectPropertiesCommand, nullptr },
            { 33046, 33046, ClearUndo, nullptr },
            // Range and track operations of the arranger's buttons.
            { 32810, 32811, ObjectClipboardCommand, nullptr },
            { 32814, 32814, ObjectClipboardCommand, nullptr },
            { 32815, 32815, TrackOperationCommand, nullptr },
            { 32817, 32819, TrackOperationCommand, nullptr },
            { 32864, 32864, TrackOperationCommand, nullptr },
            { 32939, 32939, TrackOperationCommand, nullptr },
            { 32941, 32941, TrackOperationCommand, nullptr },
            { 32910, 32910, ObjectColour, nullptr },
            { 32933, 32933, ObjectColour, nullptr },
            { 32929, 32929, OverwriteCommand, nullptr },
            { 32867, 32867, SilenceCommand, nullptr },
            { 32868, 32869, WaveProcess, nullptr },
            { 32871, 32871, WaveProcess, nullptr },
            { 32873, 32873, WaveProcess, nullptr },
            { 32934, 32934, RebuildPeaks, nullptr },
            { 32952, 32952, HalveRate, nullptr },
            // Effect commands.
            { 33641, 33641, PictureRestorationCommand, nullptr },
            { 33658, 33658, PresetFile, nullptr },
            { 33622, 33622, PresetFile, nullptr },
            { 33505, 33505, ResetVideoEffects, nullptr },
            { 33354, 33354, EditPicture, nullptr },
            { 33195, 33195, ExternalEditorPath, nullptr },
            { 33747, 33747, CreateSubtitleCommand, nullptr },
            { 33755, 33755, DynamicFxEditor, nullptr },
            { 33756, 33756, VolumeCurve, nullptr },
            { 33536, 33536, TitleEditor, nullptr },
            { 33642, 33642, TitlePreset, nullptr },
            { 33649, 33649, PresetFile, nullptr },
            { 33651, 33652, PresetFile, nullptr },
            { 33865, 33869, PictureClipping, nullptr },
            { 33880, 33899, PictureMovement, nullptr },
            { 33763, 33770, PictureEffectToggle, nullptr },
            { 33530, 33530, Fades, nullptr },
            { 33125, 33125, OfflineObjectProcess, nullptr },
            { 3020, 3028, VolumeStep, nullptr },
            { 3030, 3030, NotYetImplemented, nullptr },
            { 3031, 3031, OfflineObjectProcess, nullptr },
            { 3032, 3032, OfflinePlugIns, nullptr },
            { 33107, 33118, OfflineObjectProcess, nullptr },
            { 33133, 33135, AskedObjectProcess, nullptr },
            { 33104, 33104, OfflineObjectProcess, nullptr },
            { 33137, 33137, OfflineObjectProcess, nullptr },
            { 33136, 33136, AskedObjectProcess, nullptr },
            { 33138, 33138, OfflineObjectProcess, nullptr },
            { 33124, 33124, Gater, nullptr },
            { 33507, 33508, SpectralEditor, nullptr },
            { 33589, 33589, StereoSplit, nullptr },
            { 33771, 33779, QuickAudioPreset, nullptr },
            { 33619, 33621, PresetFile, nullptr },
            { 33657, 33657, EditTrackDamping, nullptr },
            { 33736, 33736, BpmFinder, nullptr },
            { 33738, 33738, LoopFinder, nullptr },
            { 22764, 22764, SongWizard, nullptr },
            { 33356, 33356, BpmFinder, nullptr },
            { 33737, 33737, MasterFFTFilter, nullptr },
            { 33659, 33660, EffectLibraryCommand, nullptr },
            { 22767, 22768, EffectLibraryCommand, nullptr },
            { 33745, 33746, EffectLibraryCommand, nullptr },
            // Transition commands.
            { 34600, 34999, TransitionCommand, nullptr },
            { 33870, 33871, TransitionCommand, nullptr },
            { 33873, 33873, TransitionLengthCommand, nullptr },
            { 33872, 33872, ObjectLengthCommand, nullptr },
            { 33694, 33694, PlugInPropertiesCommand, nullptr },
            { 59141, 59141, SlideshowOperation, nullptr },
            // Window, view and interface commands.
            { 33271, 33271, ToggleMixerWindow, nullptr },
            { 33301, 33301, TransportDisplay, nullptr },
            { 33587, 33587, WindowLayoutCommand, nullptr },
            { 59399, 59399, WindowLayoutCommand, nullptr },
            { 33798, 33798, WindowLayoutCommand, nullptr },
            { 33588, 33588, WindowLayoutCommand, nullptr },
            { 33578, 33578, OverviewCommand, nullptr },
            { 33079, 33079, Zoom, nullptr },
            { 33799, 33799, InterfaceCommand, nullptr },
            { 33789, 33789, InterfaceCommand, nullptr },
            { 33473, 33473, InterfaceCommand, nullptr },
            { 33576, 33576, InterfaceCommand, nullptr },
            { 33489, 33489, InterfaceCommand, nullptr },
            { 33504, 33504, PerformanceCommand, nullptr },
            { 33565, 33565, PerformanceCommand, nullptr },
            { 33321, 33321, PreviewSelected, nullptr },
            { 33816, 33817, ButtonPopupCommand, nullptr },
            { 33788, 33788, ButtonPopupCommand, nullptr },
            { 33819, 33819, ButtonPopupCommand, nullptr },
            { 33002, 33002, BackgroundColourCommand, nullptr },
            { 33040, 33040, MinimizeWaveWindowsCommand, nullptr },
            { 33617, 33617, MarkerFlagCommand, nullptr },
            { 32881, 32881, SecondDisplaySwitch, nullptr },
            { 33022, 33022, TransportFlagCommand, nullptr },
            { 33041, 33041, FrameSelectionCommand, nullptr },
            { 33129, 33129, FileInformationCommand, nullptr },
            { 33000, 33000, DocumentDialog, nullptr },
            { 33733, 33733, Nothing, nullptr },
            // Playback and recording.
            { 33014, 33014, TogglePlaybackCommand, nullptr },
            { 33037, 33037, PlaybackResyncCommand, nullptr },
            { 33640, 33640, StopAtCursorCommand, nullptr },
            { 32902, 32902, ChooseCaptureSource, nullptr },
            { 33315, 33315, OpenRecordWindow, nullptr },
            { 33613, 33613, CloseRecorderCommand, nullptr },
            { 33575, 33575, CloseRecorderCommand, nullptr },
            { 33697, 33697, CloseRecorderCommand, nullptr },
            { 33533, 33533, CloseRecorderCommand, nullptr },
            // Position and marker commands.
            { 32779, 32785, RangeMoveCommand, nullptr },
            { 33024, 33025, RangeMoveCommand, nullptr },
            { 33026, 33031, NumberedMarker, nullptr },
            { 33032, 33032, Nothing, nullptr },
            { 33033, 33036, NumberedMarker, nullptr },
            { 33067, 33068, RangeMoveCommand, nullptr },
            { 33063, 33063, RangeMarkers, nullptr },
            { 33310, 33310, StartToZero, nullptr },
            { 33311, 33312, StartMarkerGridStep, nullptr },
            { 33316, 33316, EndToArrangementEnd, nullptr },
            { 33394, 33395, VideoFrameStepCommand, nullptr },
            { 33466, 33466, StartToBeginning, nullptr },
            { 33467, 33467, EndToEnd, nullptr },
            { 33646, 33646, StartMarkerRasterStep, nullptr },
            { 33650, 33650, StartMarkerRulerStep, nullptr },
            { 33653, 33653, StartMarkerRulerStep, nullptr },
            // Zoom and scroll.
            { 32768, 32778, Zoom, nullptr },
            { 32976, 32979, Zoom, nullptr },
            { 33461, 33463, Zoom, nullptr },
            { 33465, 33465, Zoom, nullptr },
            { 33637, 33638, Zoom, nullptr },
            { 33643, 33644, Zoom, nullptr },
            { 33654, 33656, Zoom, nullptr },
            // Tempo, raster and units.
            { 32884, 32889, Units, nullptr },
            { 32944, 32944, GridOff, nullptr },
            { 33299, 33299, GridOff, nullptr },
            { 33047, 33047, GridOn, nullptr },
            { 33048, 33048, GridToggle, nullptr },
            { 33302, 33303, TempoStep, nullptr },
            { 33304, 33305, RasterStep, nullptr },
            { 33435, 33450, Tempo, nullptr },
            { 33451, 33459, Raster, nullptr },
            // Object commands on the selection.
            { 33398, 33398, OwnStretch, nullptr },
            { 33470, 33470, SplitAtStart, nullptr },
            { 33471, 33471, SplitAtEnd, nullptr },
            { 33556, 33560, Pairs, nullptr },
            { 33592, 33593, Pitch, nullptr },
            // Commands that do nothing while a document is active.
            { 1054, 1054, Nothing, nullptr },
            { 1073, 1073, Nothing, nullptr },
            { 22756, 22756, Nothing, nullptr },
            { 22769, 22769, Nothing, nullptr },
            { 32954, 32954, Nothing, nullptr },
            { 32992, 32993, Nothing, nullptr },
            { 33015, 33015, Nothing, nullptr },
            { 33020, 33020, Nothing, nullptr },
            { 33053, 33053, Nothing, nullptr },
            { 33208, 33208, Nothing, nullptr },
            { 33278, 33297, Nothing, nullptr },
            { 33306, 33306, Nothing, nullptr },
            { 33308, 33309, Nothing, nullptr },
            { 33355, 33355, Nothing, nullptr },
            { 33365, 33365, Nothing, nullptr },
            { 33370, 33370, Nothing, nullptr },
            { 33396, 33396, Nothing, nullptr },
            { 33509, 33509, Nothing, nullptr },
            { 33518, 33518, Nothing, nullptr },
            { 33521, 33522, Nothing, nullptr },
            { 33571, 33573, Nothing, nullptr },
            { 33579, 33579, Nothing, nullptr },
            { 33583, 33583, Nothing, nullptr },
            { 33590, 33590, Nothing, nullptr },
            { 33601, 33605, Nothing, nullptr },
            { 33614, 33615, Nothing, nullptr },
            { 33623, 33636, Nothing, nullptr },
            { 33645, 33645, Nothing, nullptr },
            { 33661, 33661, Nothing, nullptr },
            { 33687, 33693, Nothing, nullptr },
            { 33695, 33695, Nothing, nullptr },
            { 33698, 33698, Nothing, nullptr },
            { 33706, 33706, Nothing, nullptr },
            { 33710, 33711, Nothing, nullptr },
            { 33734, 33735, Nothing, nullptr },
            { 33739, 33744, Nothing, nullptr },
            { 33748, 33748, Nothing, nullptr },
            { 33790, 33790, Nothing, nullptr },
            { 33796, 33797, Nothing, nullptr },
            { 33800, 33801, Nothing, nullptr },
            { 33820, 33820, Nothing, nullptr },
            { 33841, 33841, Nothing, nullptr },
            { 33843, 33843, Nothing, nullptr },
            { 33862, 33862, Nothing, nullptr },
            { 33874, 33879, Nothing, nullptr },
            { 33905, 33905, Nothing, nullptr },
            { 34148, 34148, Nothing, nullptr },
            { 35300, 35300, Nothing, nullptr },
            { 33610, 33610, Nothing, nullptr },
        };
        return table;
    }

    const std::vector<DocumentUpdateEntry>& Updates()
    {
        // The last value of a row says whether the rule is switched. Such a rule runs only while
        // MenuStateSwitchOn is true; the others run every time. Rules that set check marks are of
        // the second sort. Rows are independent of the command table: 32945 has a rule here and no
        // command there. Handlers behind a switched rule have to test their own conditions.
        static const std::vector<DocumentUpdateEntry> table = {
            { 57635, 57635, EditableRange, true },
            { 32804, 32804, EditableRange, true },
            { 32806, 32806, EditableRange, true },
            { 57634, 57634, MarkedRange, true },
            { 57637, 57637, PasteRangeRule, true },
            { 33063, 33063, MarkedRange, true },
            { 32867, 32869, WaveWithLength, true },
            { 32871, 32871, WaveWithLength, true },
            { 32873, 32873, WaveWithLength, true },
            { 32929, 32929, WaveWithLength, true },
            { 32934, 32934, WaveWithLength, true },
            { 33053, 33053, WaveWithLength, true },
            { 32952, 32952, HalveRule, false },
            { 32810, 32815, SlideshowOnly, true },
            { 32817, 32819, SlideshowOnly, true },
            { 32864, 32864, SlideshowOnly, true },
            { 32910, 32910, SlideshowOnly, true },
            { 32933, 32933, SlideshowOnly, true },
            { 32939, 32942, SlideshowOnly, true },
            { 32976, 32977, SlideshowOnly, true },
            { 32993, 32993, SlideshowOnly, true },
            { 33015, 33015, SlideshowOnly, true },
            { 33046, 33046, SlideshowOnly, true },
            { 33061, 33061, SlideshowOnly, true },
            { 33596, 33596, InternetConnectionRule, false },
            { 32978, 32979, HasMarkers, true },
            { 3020, 3028, AudioSelected, true },
            { 3030, 3032, AudioSelected, true },
            { 33104, 33104, AudioSelected, true },
            { 33107, 33118, AudioSelected, true },
            { 33124, 33125, AudioSelected, true },
            { 33133, 33135, AudioSelected, true },
            { 33137, 33137, AudioSelected, true },
            { 33356, 33356, AudioSelected, true },
            { 33736, 33736, AudioSelected, true },
            { 33738, 33738, AudioSelected, true },
            { 33507, 33508, AudioSelected, true },
            { 33136, 33136, MidiSelected, true },
            { 33138, 33138, MidiSelected, true },
            { 33354, 33354, PictureFrameSelected, true },
            { 33556, 33560, PairRule, true },
            { 33589, 33589, StereoRule, true },
            { 32968, 32968, UndoRule, false },
            { 32969, 32969, RedoRule, false },
            { 33572, 33573, Enable, false },
            { 32944, 32944, GridOffCheck, false },
            { 32945, 32945, GridOnCheck, false },
            { 33047, 33048, GridOnCheck, false },
            { 32881, 32881, SecondDisplayCheck, false },
            { 32884, 32889, UnitsCheck, false },
            { 33435, 33450, TempoCheck, false },
            { 33451, 33459, RasterCheck, false },
            { 33637, 33637, FiveFrames, false },
            { 33398, 33398, OwnStretchRule, false },
            { 33470, 33471, SplitRule, false },
            { 33530, 33530, FadesRule, false },
            { 33865, 33869, ClippingRule, false },
            { 33873, 33873, TransitionLengthRule, false },
            { 33814, 33814, PasteStoryboardRule, false },
            { 33864, 33864, JoinWithNextRule, false },
            { 33564, 33564, AddTrackRule, false },
            { 33505, 33505, ResetEffectsRule, false },
            { 33641, 33641, PictureRestorationRule, false },
            { 33763, 33770, PictureEffectRule, false },
            { 33587, 33587, WindowLayoutRule, false },
            { 59399, 59399, WindowLayoutRule, false },
            { 33588, 33588, WindowLayoutRule, false },
            { 33789, 33789, InterfaceRule, false },
            { 33473, 33473, InterfaceRule, false },
            { 33576, 33576, InterfaceRule, false },
            { 33489, 33489, InterfaceRule, false },
            { 33701, 33703, WebLinkRule, false },
            { 33597, 33597, WebLinkRule, false },
            { 24000, 24099, SlideshowMenuRule, false },
            { 33041, 33041, FrameSelectionRule, false },
        };
        return table;
    }

    template <typename Entry> const Entry* FindInDocument(const std::vector<Entry>& table, uint32_t id)
    {
        // A linear search over inclusive ranges: 24050 is found through the row 24000 to 24099.
        // The result points into the static table, so the caller neither copies nor frees it.
        for (const Entry& entry : table)
            if (id >= entry.first && id <= entry.last)
                return &entry;
        return nullptr;
    }

} // namespace

// The target of the ids that do nothing. DispatchDocumentCommand returns true for them, while an
// id without a row returns false, so the caller can tell a command that was deliberately ignored
// from one the document does not know.
void NoOperation() { }

bool MenuStateSwitchOn() { return (Settings().Flags & kMenuStateSwitch) != 0; }

// For use in command handlers: a failure opens a message box, also for a null project, and the
// caller is expected to return. An update rule must not call it, because rules run without the
// user having chosen anything.
bool RequireSlideshow(const ProjektInfo* project)
{
    if (project && project->kind == kProjektSlideshow)
        return true;
    MessageBoxId(kOnlySlideshows, 0);
    return false;
}

void DeleteKeyInView(ProjektInfo* project)
{
    if (!RequireSlideshow(project))
        return;
    // The same deletion as command 32819, but reached from the view and therefore past the command
    // table and its update rule. That is why the slideshow test comes first here.
    DeleteSelectedObjects(project, true);
    // The length is worked out again after the objects have gone, since the last one may have been
    // what determined it.
    UpdateProjektLength(project, false);
}

bool RequireUnlockedWaveProjekt(const ProjektInfo* project)
{
    // The kind is tested before the write protection, so a protected slideshow gets the message
    // about wave projects. A null project gets that message too.
    if (!project || project->kind != kProjektWave) {
        MessageBoxId(kOnlyWaveProjekts, 0);
        return false;
    }
    if (project->projektFlags & kProjektReadOnly) {
        MessageBoxText(kReadOnlyText);
        return false;
    }
    return true;
}

bool RequireUnlockedProjekt(const ProjektInfo* project)
{
    // A missing project fails without a message, unlike in RequireUnlockedWaveProjekt; the message
    // box is kept for write protection.
    if (!project)
        return false;
    if (project->projektFlags & kProjektReadOnly) {
        MessageBoxText(kReadOnlyText);
        return false;
    }
    return true;
}

bool HasMarkedRange(const ProjektInfo* project)
{
    // The markers are compared for being different and not for their order, so an end before the
    // start counts as a range as well. Start 500 and end 500 is a plain position and gives false.
    return project && project->markedRange.start != project->markedRange.end;
}

bool HasEditableRange(const ProjektInfo* project)
{
    // Tests the flag directly instead of calling RequireUnlockedProjekt, because the EditableRange
    // rule uses this and must not open a message box.
    return project && !(project->projektFlags & kProjektReadOnly) && HasMarkedRange(project);
}

const DocumentCommandEntry* FindDocumentCommand(uint32_t id) { return FindInDocument(Commands(), id); }

const DocumentUpdateEntry* FindDocumentUpdate(uint32_t id) { return FindInDocument(Updates(), id); }

void ApplyDocumentUpdateRule(CRud4Doc& document, uint32_t id, CommandState& state)
{
    const DocumentUpdateEntry* update = FindDocumentUpdate(id);
    // Without a row, or with a switched rule while the switch is off, the state stays as the
    // caller passed it. The project handed to the rule may be null here, since nothing has tested
    // it yet, so a rule has to cope with that.
    if (update && (!update->switched || MenuStateSwitchOn()))
        update->rule(document, document.Projekt(), id, state);
}

CommandState QueryDocumentCommand(CRud4Doc& document, uint32_t id)
{
    CommandState state;
    ApplyDocumentUpdateRule(document, id, state);
    const DocumentCommandEntry* command = FindDocumentCommand(id);
    // A row without a handler overrides whatever the rule decided: the command is disabled and the
    // row's text becomes the reason. A missing text is replaced by an empty one, so that no null
    // pointer is assigned.
    if (command && !command->handler) {
        state.enabled = false;
        state.reason = command->unavailable ? command->unavailable : "";
    }
    return state;
}

bool DispatchDocumentCommand(CRud4Doc& document, uint32_t id)
{
    const DocumentCommandEntry* command = FindDocumentCommand(id);
    // False is returned for unknown ids alone. A known command that cannot run at the moment gives
    // true below, which keeps the caller from offering the id elsewhere.
    if (!command)
        return false;
    // Handlers can therefore count on a project when they are called from here, and many of them
    // read it without a test.
    if (!document.Projekt())
        return true;
    // The rule is asked at the moment of the call, so a command is held back even if its menu item
    // was not refreshed. The query also disables rows without a handler, which is what makes the
    // call below valid for the pointer.
    if (!QueryDocumentCommand(document, id).enabled)
        return true;
    // Nothing may use the project after this call: the handler can have closed it, as
    // RemoveSlideshow does.
    command->handler(document, document.Projekt(), id);
    return true;
}

void ForEachDocumentCommandId(void (*visit)(uint32_t id, void* context), void* context)
{
    // Ranges are expanded, so the row 24000 to 24099 leads to 100 calls. The ids come in the order
    // of the table and not in numeric order. The context is handed through untouched, which lets a
    // plain function collect its results.
    for (const DocumentCommandEntry& entry : Commands())
        for (uint32_t id = entry.first; id <= entry.last; ++id)
            visit(id, context);
}

} // namespace vistrel
