#pragma once
// The take view of the record window (control 841): the take of the last
// recording drawn as its waveform with its start and end markers, its
// marked range shaded. Dragging with the left button selects a range (near
// a range edge it moves that edge, the horizontal sizing cursor shows
// there); the right button moves the nearer range edge to the click. Zoom
// in and out halve and double the shown span from the take's start.
//
// Thread: the user-interface thread.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace vistrel {

struct ProjektInfo;

constexpr int kTakeViewControl = 841;

class TakeView final : public QWidget {
public:
    explicit TakeView(QWidget* parent);

    /// Shows `take` (null: nothing); the peaks are read again.
    void SetTake(ProjektInfo* take);
    ProjektInfo* Take() const { return m_take; }
    /// Reads the peaks again (after the take changed).
    void Reload();
    void ZoomIn();
    void ZoomOut();
    int32_t Zoom() const { return m_zoom; }
    /// The take frame at x, and the x of a frame.
    int32_t FrameAt(int x) const;
    int XOf(int32_t frame) const;
    /// Whole frames per pixel: the take fits the width at zoom 1.
    int32_t FramesPerPixel() const;
    /// Told when a drag or a right click changed the range.
    std::function<void()> onRangeChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void BuildPeaks();
    bool NearEdge(int x, int32_t& edge) const;

    ProjektInfo* m_take = nullptr;
    std::vector<int16_t> m_values; ///< the take's samples, interleaved
    int32_t m_channels = 1;
    int32_t m_zoom = 1;
    bool m_dragging = false;
    int32_t m_anchor = 0;
};

} // namespace vistrel
