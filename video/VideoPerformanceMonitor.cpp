/*
 * Shows the renderer's timing texts in a small dialog that polls them on a timer. The renderer and
 * the dialog meet in the shared VideoPerformanceTexts: the dialog raises `created` while it exists
 * and copies the strings into its labels at each refresh. One window is kept and toggled between
 * shown and hidden.
 */
#include "video/VideoPerformanceMonitor.h"

#include "video/StopWatch.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace vistrel {

namespace {
    // QPointer turns null when the dialog is destroyed, for instance along with its parent, so the
    // next toggle builds a new one instead of using a dangling pointer.
    QPointer<CVideoPerformanceMonitor> s_window;
    constexpr int kRefreshMs = 250;

    QLabel* AddRow(QGridLayout* grid, QWidget* parent, int row, const char* caption, int id)
    {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, 0);
        auto* value = new QLabel(QStringLiteral("---"), parent);
        // The id becomes the object name, by which Text finds the label again.
        value->setObjectName(QString::number(id));
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00.0000  (00.0000 ,00.0000  )")));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, row, 1);
        return value;
    }

    void Show(QLabel* label, const std::string& text)
    {
        // An empty text leaves the label alone, so it keeps \"---\" or the last value shown.
        if (!text.empty())
            label->setText(QString::fromStdString(text));
    }
}

CVideoPerformanceMonitor::CVideoPerformanceMonitor(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Video Performance"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* grid = new QGridLayout(this);
    m_frameRate = AddRow(grid, this, 0, "Framerate [fps]", kFrameRate);
    m_mixing = AddRow(grid, this, 1, "Mischen [ms]", kMixing);
    m_effects = AddRow(grid, this, 2, "Effekte [ms]", kEffects);
    grid->setColumnStretch(1, 1);
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start(kRefreshMs);
    TheVideoPerformanceTexts().created = true;
}

// Without the window the renderer stops writing its texts.
CVideoPerformanceMonitor::~CVideoPerformanceMonitor() { TheVideoPerformanceTexts().created = false; }

void CVideoPerformanceMonitor::Refresh()
{
    const VideoPerformanceTexts& texts = TheVideoPerformanceTexts();
    Show(m_frameRate, texts.frameRate);
    Show(m_mixing, texts.mixing);
    Show(m_effects, texts.effects);
}

QString CVideoPerformanceMonitor::Text(int id) const
{
    for (const QLabel* label : { m_frameRate, m_mixing, m_effects })
        if (label->objectName() == QString::number(id))
            return label->text();
    return {};
}

void TogglePerformanceWindow(QWidget* mainWindow)
{
    if (!s_window) {
        s_window = new CVideoPerformanceMonitor(mainWindow);
        s_window->show();
        // Fills the labels at once instead of after the first 250 ms tick.
        s_window->Refresh();
        if (mainWindow)
            mainWindow->activateWindow();
        return;
    }
    // Hiding does not destroy the dialog: its timer runs on and `created` stays true.
    s_window->setVisible(!s_window->isVisible());
}

// Null until the first toggle and again after the dialog is destroyed.
CVideoPerformanceMonitor* PerformanceWindow() { return s_window; }

} // namespace vistrel
