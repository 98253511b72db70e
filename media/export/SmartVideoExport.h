#pragma once
// Smart rendering of changed scenes: a slideshow is taken out in the own
// video format without encoding again the stretches that show one unchanged
// clip already in that format. The walk goes frame by frame through the
// range; a frame is a copy frame when exactly one picture-giving object is
// active, the renderer would not change its source frame there and its
// source is in the writer's own format at the writer's size. Runs of copy
// frames of one object become copy pieces (stretches of the source file);
// every other run is rendered by the export render loop into a numbered file
// of a private folder. The whole soundtrack is mixed once into a wave file
// there. The piece list then goes to a consumer (the pre-rendered full-screen
// show plays it), and the folder and everything in it go away with the
// exporter.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class VideoFrameReader;

/// Text of the walk's status-bar progress: "Rendering changed scenes...".
constexpr int32_t kTextRenderingChangedScenes = 2511;

class CSmartVideoExport final : public VideoExportList, public UserInterfaceCallbackBase {
public:
    /// `start` -1: the project's play start; `length` -1: play end - play
    /// start. With a frame length from `writer`, both are cut down to whole
    /// frames. The writer (not owned) renders the changed pieces.
    CSmartVideoExport(ProjektInfo* project, IOVVideoExport* writer, int32_t start, int32_t length);
    /// Deletes the mix, the rendered pieces' files and the private folder.
    ~CSmartVideoExport() override;
    CSmartVideoExport(const CSmartVideoExport&) = delete;
    CSmartVideoExport& operator=(const CSmartVideoExport&) = delete;

    /// Mixes the sound, then builds the pieces. 1 on success, 0 otherwise.
    int32_t Run();

    // VideoExportList: kind 0 the mix, kind 1 the pieces (milliseconds).
    win::HRESULT GetListCount(int32_t kind, int32_t* count) override;
    win::HRESULT GetListItem(int32_t kind, int32_t index, ExportListItem* item) override;

    // IOVUserInterfaceCallback of the render passes: their frame progress
    // becomes the walk's overall progress; never cancels.
    win::HRESULT SetStatusText(const char*, int32_t) override { return win::E_NOTIMPL; }
    win::HRESULT BeginProgress(const char*, int32_t, int32_t) override { return win::S_OK; }
    win::HRESULT SetProgress(int32_t frame) override;
    win::HRESULT EndProgress() override { return win::S_OK; }
    win::HRESULT IsCancelled() override { return 0; }
    win::HRESULT ShowMessage(const char*, int32_t) override { return win::E_NOTIMPL; }

    /// Frames of the range the walk found changed (rendered) and unchanged
    /// (taken over from their source).
    int64_t RenderedFrames() const { return m_renderedFrames; }
    int64_t CopiedFrames() const { return m_copiedFrames; }
    /// The private folder of this run (empty when none could be made).
    const std::filesystem::path& Folder() const { return m_folder; }
    double SamplesPerFrame() const { return m_samplesPerFrame; }

private:
    enum class State { None, Copy, Render };
    struct Piece {
        ExportListItem item; ///< start and end in samples while built
        VideoFrameReader* source = nullptr; ///< the copied source's reader; null for rendered pieces
    };

    int32_t MixAudio();
    int32_t BuildPieces();
    void MakePiece(State state, double start, double end, PlayListEntry* object);
    void SplitPieceAtSourceEnd(size_t index, PlayListEntry* object);
    int32_t RenderPiece(Piece& piece, int32_t number, double start, double end);

    std::vector<Piece> m_pieces;
    ProjektInfo* m_project = nullptr;
    IOVVideoExport* m_writer = nullptr;
    std::filesystem::path m_folder;
    std::filesystem::path m_mixName;
    double m_start = 0.0;
    double m_length = 0.0;
    double m_samplesPerFrame = 0.0;
    std::vector<uint8_t> m_settings; ///< the writer's settings, captured from the first rendered piece
    bool m_haveSettings = false;
    int32_t m_progressOn = 0;
    int32_t m_progressBase = 0;
    int64_t m_renderedFrames = 0;
    int64_t m_copiedFrames = 0;
};

/// Creates a new writer with one reference, or null.
using SmartWriterFactory = IOVVideoExport* (*)();
/// Receives the finished piece list of a smart export.
using ExportListConsumer = std::function<void(ProjektInfo*, VideoExportList*)>;

/// The changed-scenes command: refuses anything but a slideshow and stops a
/// running playback (E_FAIL); creates and configures the writer (its
/// settings dialog), walks and renders the arrangement with a
/// CSmartVideoExport and, when that succeeded, hands the list to `consumer`.
/// The writer's Configure result, or E_FAIL.
win::HRESULT RenderChangedScenes(ProjektInfo* project, SmartWriterFactory factory, const ExportListConsumer& consumer);

} // namespace vistrel
