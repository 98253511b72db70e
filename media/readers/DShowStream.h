#pragma once
// Base of the readers that were built on filter graphs: the graph is this
// system's decoding core, which plays the part of the graph's source,
// decoder and renderer. The reader keeps the graph's positions and hands out
// one frame per GetFrame; it writes the start time of the frame it delivered
// back into the caller's time, and its length into the duration.
//
// Positions are in the time format of the reader: media time (100 ns) or
// frames. A positional read of the time that maps to the position read last
// repeats the last picture without decoding.

#include "media/decoding/MediaDecoder.h"
#include "media/interfaces/VideoStream.h"

namespace vistrel {

enum class GraphTimeFormat { None, MediaTime, Frame };

class CDShowStream : public VideoStream {
public:
    win::HRESULT Close() override;
    win::HRESULT GetInfo(VideoStreamInfo* info) override;
    win::HRESULT Start(win::DWORD, win::DWORD, win::DWORD) override;
    win::HRESULT Stop() override;
    /// Flags: 1 the frame at the current position; 2 sequential reading
    /// (not for DV). See the class comment for the written-back time.
    win::HRESULT GetFrame(win::DWORD timeFormat, int64_t* time, int64_t* duration, PackedDIB** frame,
                          win::DWORD reserved, win::DWORD flags) override;
    /// start position / 10000 and stop position / 10000 (milliseconds).
    win::HRESULT GetTimeRange(win::DWORD which, win::DWORD timeFormat, int64_t* result) override;

    /// Releases the graph and resets every field to its value after
    /// construction.
    virtual void ReleaseGraph();

protected:
    CDShowStream();
    ~CDShowStream() override;

    /// Opens the decoding core on `fileName` and fills the positions, the
    /// picture rectangle and the frame rate from it. False when nothing
    /// decodes.
    bool BuildGraph(const char* fileName, const DecoderOptions& options, GraphTimeFormat timeFormat);

    uint32_t m_sourceKind = 0;
    MediaDecoder m_graph;
    bool m_running = false;
    int64_t m_stopPosition = 0; ///< 100 ns
    double m_rateFactor = 1.0;
    int64_t m_stopInFrames = 0;
    int64_t m_nextPosition = -1; ///< time format units
    int64_t m_startPosition = 0; ///< 100 ns
    double m_framesPerSecond = 25.0;
    win::RECT m_pictureRect { 0, 0, 320, 240 };
    int64_t m_lastFlags = 0;
    GraphTimeFormat m_timeFormat = GraphTimeFormat::None;
    int64_t m_step = 1;
    PackedDIB* m_lastFrame = nullptr;

private:
    /// The frame at frame number `index`, with its start and end in 100 ns.
    PackedDIB* TakeFrame(int64_t index, int64_t& sampleStart, int64_t& sampleEnd);
    int64_t FrameOfPosition(int64_t position) const;
    int64_t m_renderedIndex = -1;
};

} // namespace vistrel
