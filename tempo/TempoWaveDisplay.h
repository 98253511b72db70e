#pragma once
// The wave display of the tempo dialogs: the waveform of a span of a wave
// project's first track (the loudest and quietest value of each column),
// with the markers, beats and highlights that the dialog draws over it.
//
// Thread: the user-interface thread (reads sample pages).

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace vistrel {

struct ProjektInfo;

class TempoWaveDisplay : public QWidget {
public:
    explicit TempoWaveDisplay(QWidget* parent = nullptr);

    void SetSource(ProjektInfo* project);
    /// Shows [start, end) (at least one frame).
    void SetView(int32_t start, int32_t end);
    int32_t ViewStart() const { return m_start; }
    int32_t ViewEnd() const { return m_end; }
    /// A strip of `height` pixels above the waveform for markers (0: none).
    void SetMarkerStrip(int height);
    /// Where the waveform is drawn: the widget below the marker strip.
    QRect ViewRect() const;
    /// The column of `position` (may lie outside the widget).
    int XOf(int64_t position) const;
    /// The position at column `x`.
    int32_t PositionAt(int x) const;

    /// Drawn over the waveform on every paint.
    std::function<void(QPainter&)> overlay;
    /// Mouse presses and moves with the position under the mouse (button
    /// 1 left, 2 right; 0 for a move with the left button held).
    std::function<void(int button, int32_t position)> onMouse;

    /// What the display shows now.
    QImage Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void MeasureColumns();

    ProjektInfo* m_project = nullptr;
    int32_t m_start = 0;
    int32_t m_end = 1;
    int m_strip = 0;
    std::vector<std::pair<float, float>> m_columns; ///< low, high in -1 .. 1
    bool m_measured = false;
};

} // namespace vistrel
