// The plug-in editor run over the slideshow offline (EditPlugInsOffline):
// the dialog part of the offline plug-ins, apart so that a job that only
// runs graphs starts without windows.

#include "AudioEffects/plugins/OfflinePlugIns.h"

#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

#include <QApplication>

namespace vistrel {

namespace {

    // Where unsigned long has 32 bits the upper half of the address is lost, so the result is fit
    // for the log but not for turning back into a pointer.
    unsigned long AddressOf(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

    /// The source of the first selected sound object of the slideshow and
    /// that object's source range: what the editor's preview plays.
    void FindPreviewSource(ProjektInfo* slideshow, OfflinePlugInState& state)
    {
        // Cleared first, so that a search without a result leaves no source from an earlier
        // editing.
        state.previewProjekt = nullptr;
        state.previewRangeStart = state.previewRangeEnd = 0;
        if (!slideshow)
            return;
        // Goes through the tracks in list order and through the entries of each; the first entry
        // that passes the tests below wins.
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                const PlayListEntry* o = AsEntry(n);
                ProjektInfo* source = o->sourceProjekt;
                // The entry must be selected and its source a wave project that is not MIDI, has
                // its samples in memory or in a file (either flag is enough) and has at least one
                // track.
                if (!(o->flags & kEntrySelected) || !source || source->kind != kProjektWave
                    || (source->sampleFlags & kSampleMidi) || !(source->sampleFlags & (kSampleInMemory | kSampleInFile))
                    || !FirstTrack(source))
                    continue;
                int64_t const length = OfflineTrackFrames(FirstTrack(source));
                state.previewRangeStart = std::clamp<int64_t>(o->unstretchedSourceStart, 0, length);
                // The lower bound is the start just found, so a reversed range becomes empty
                // instead of negative. With 1000 frames, a start of -50 and an end of 1200 become
                // 0 and 1000.
                state.previewRangeEnd = std::clamp<int64_t>(o->unstretchedSourceEnd, state.previewRangeStart, length);
                // An empty range is passed over and the search goes on. Its numbers may stay in
                // the state, so previewProjekt decides whether the range counts.
                if (state.previewRangeEnd > state.previewRangeStart) {
                    state.previewProjekt = source;
                    return;
                }
            }
    }

} // namespace

int EditPlugInsOffline(ProjektInfo* project)
{
    OfflinePlugInState& state = TheOfflinePlugIns();
    FindPreviewSource(project, state);
    LogLine("\nBEGIN OFFLINE EDITING");
    LogOutcomeWithCode(true, AddressOf(project));
    // Each editing starts on a new graph; the one left by the last editing is destroyed before the
    // slot is filled again.
    if (state.graph) {
        DestroyPlugInGraph(&state.graph, true);
        FreeOfflineFloatBuffer();
        state.lockInitialised = false;
    }
    if (!CreatePlugInGraph(&state.graph, project, kGraphOffline, kGraphOfflineEditor))
        return 0;
    AllocOfflineFloatBuffer();
    // The inner block ends the dialog's life before the result is evaluated. The dialog gets the
    // address of the slot, so the graph is read from the slot again afterwards.
    int accepted = 0;
    {
        CDirectEdDlg dialog(QApplication::activeWindow(), &state.graph);
        accepted = RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
    }
    // The source is needed only while the dialog is open; no pointer to the project is kept after
    // it, whichever way the dialog ended.
    state.previewProjekt = nullptr;
    if (accepted) {
        LogLine("END OFFLINE DIALOG VIA OK");
        LogOutcomeWithCode(true, AddressOf(project));
        LogLine("\n");
        // OK with an empty chain counts as nothing to do and gives 0, like Cancel.
        return NodeCount(state.graph) > 0 ? 1 : 0;
    }
    LogLine("END OFFLINE DIALOG VIA CANCEL");
    LogOutcomeWithCode(true, AddressOf(project));
    LogLine("\n");
    // Cancel leaves the slot as the dialog left it; a graph still in it goes at the next editing
    // or in ExitOfflinePlugIns.
    return 0;
}

} // namespace vistrel
