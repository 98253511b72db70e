/*
 * Runs the spectral pass over a project, either offline on a range or for one preview block. Both
 * entries go through RunSpectralEditor, which tells them apart by the preview flag in the shared
 * pass control, so the flag must be set before the call. Offline runs refresh the project's peaks
 * and display; preview output is picked up from the editor's block buffer and converted to 16
 * bits.
 */
#include "Dsp/spectral/SpectralEditorRun.h"

#include <algorithm>
#include <cmath>

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/SpectralTrackIO.h"
#include "Dsp/spectral/VocoderCarrierSettings.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/services/ShellService.h"

namespace vistrel {

namespace {
    int32_t s_busy = 0;
}

int RunSpectralEditor(ProjektInfo* project, ProjektInfo* carrier, int64_t start, int64_t end, int32_t kind)
{
    if (!project)
        return 0;
    SpectralEditorState& editor = SpectralEditor();
    SpectralPassControl& pass = SpectralPass();
    editor.editorKind = kind;
    SpectralSource source = SpectralSourceOf(project);
    if (source.channels == 0)
        return 0;
    SpectralSource const carrierSource = SpectralSourceOf(carrier ? carrier : project);
    if (!pass.preview) {
        pass.state = kPassSingleRun;
        pass.t = 1.0f;
        start = std::clamp<int64_t>(start, 0, project->length);
        // Clamping end from start upwards keeps the length from going negative: with length 1000,
        // a range of -5 to 1200 becomes 0 to 1000.
        end = std::clamp<int64_t>(end, start, project->length);
    } else {
        // In preview the range comes from the pass control, not from the arguments.
        start = pass.previewPosition;
        end = start + pass.previewFrames;
    }
    ResizeSpectralCurves();
    if (!editor.curvesAllocated)
        return 1;
    int const result = RunSpectralPass(source, carrierSource, start, end - start);
    if (!pass.preview && end > start) {
        // The peaks are rebuilt first so that the redraw can show them.
        BuildProjektPeaks(project, start, end - start);
        Shell().RedrawProjekt(project);
    }
    return result;
}

int ApplySpectralEditorToRange(ProjektInfo* project, int64_t start, int64_t end)
{
    s_busy = 1;
    KeepProcessing = 1;
    // MakeSpectralPreviewBlock leaves this flag set, so an offline run has to clear it.
    SpectralPass().preview = false;
    int32_t const kind = SpectralEditor().editorKind;
    int const result = RunSpectralEditor(project, kind == kSpectralVocoder ? VocoderCarrier().carrier : project, start,
        end, kind);
    KeepProcessing = 1;
    s_busy = 0;
    return result;
}

int32_t MakeSpectralPreviewBlock(ProjektInfo* project, int64_t position, int32_t frames, int16_t* out)
{
    SpectralEditorState& editor = SpectralEditor();
    SpectralPassControl& pass = SpectralPass();
    SpectralSource const source = SpectralSourceOf(project);
    int32_t const channels = source.channels;
    if (channels == 0 || frames <= 0)
        return 0;
    // The block buffer holds interleaved samples: two channels allow at most 65536 frames. The
    // caller must go by the returned count.
    frames = std::min(frames, kSpectralPreviewFloats / channels);
    pass.preview = true;
    pass.previewPosition = position;
    pass.previewFrames = frames;
    ResizeSpectralCurves();
    // Clears the previous block, so samples the pass does not write come out silent.
    std::fill(editor.previewBlock.begin(), editor.previewBlock.end(), 0.0f);
    int32_t const kind = editor.editorKind;
    RunSpectralEditor(project, kind == kSpectralVocoder ? VocoderCarrier().carrier : project, position,
        position + frames, kind);
    for (int32_t i = 0; i < frames * channels; ++i)
        out[i] = size_t(i) < editor.previewBlock.size()
            ? int16_t(std::clamp(editor.previewBlock[size_t(i)], -32768.0f, 32767.0f))
            : 0;
    return frames;
}

} // namespace vistrel
