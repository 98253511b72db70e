#pragma once
// The "Video Performance" window: the frame rate, the mixing time and the
// time of the object picture effects as the renderer last wrote them. One
// window for the program's life: the first use creates it (the main window
// keeps the focus), every later use hides or shows it. The renderer writes
// its texts only once the window exists.
//
// Thread: the user-interface thread.

#include <QDialog>
#include <QTimer>

class QLabel;

namespace vistrel {

class CVideoPerformanceMonitor : public QDialog {
public:
    /// Control ids, also the value labels' object names.
    static constexpr int kFrameRate = 551;
    static constexpr int kMixing = 552;
    static constexpr int kEffects = 550;

    explicit CVideoPerformanceMonitor(QWidget* parent);
    ~CVideoPerformanceMonitor() override;

    /// Takes the renderer's latest texts.
    void Refresh();
    QString Text(int id) const;

private:
    QLabel* m_frameRate = nullptr;
    QLabel* m_mixing = nullptr;
    QLabel* m_effects = nullptr;
    QTimer m_timer;
};

/// Creates the window (first use, shown without taking the focus), else
/// hides it when visible and shows it when hidden.
void TogglePerformanceWindow(QWidget* mainWindow);
/// The window once created, else null.
CVideoPerformanceMonitor* PerformanceWindow();

} // namespace vistrel
