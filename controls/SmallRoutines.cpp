/*
 * Small helpers for dialogs and projects: scroll bars whose value grows upwards, the project's
 * sample rate, a bounded string copy and raising the play dialog. The scroll routines keep the bar
 * at max - value, and callers store the value that HandleInvertedScroll returns. The play dialog's
 * window is the only state kept between calls.
 */
#include "controls/SmallRoutines.h"

#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/WinMessages.h"

#include <QPointer>
#include <QScrollBar>

#include <cstring>

namespace vistrel {

namespace {
// Becomes null by itself when the dialog is destroyed, so RaisePlayDialog cannot reach a deleted
// window.
QPointer<QWidget> s_playDialog;
}

void SetInvertedScrollBar(QScrollBar* bar, int max, int value)
{
    if (!bar)
        return;
    // The range comes first because setValue limits the position to it. With max 100 and value 30
    // the bar stands at 70.
    bar->setRange(0, max);
    bar->setValue(max - value);
}

void SetInvertedScrollPos(QScrollBar* bar, int max, int value)
{
    if (bar)
        bar->setValue(max - value);
}

int HandleInvertedScroll(int code, int thumb, QScrollBar* bar, int max, int value)
{
    switch (code) {
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
        if (bar)
            bar->setValue(thumb);
        return max - thumb;
    case ui::SB_LINEUP:
        if (value < max)
            ++value;
        break;
    case ui::SB_LINEDOWN:
        if (value > 0)
            --value;
        break;
    case ui::SB_PAGEUP:
        // A page that would pass the end is not taken at all: with max 100, a value of 95 stays
        // 95.
        if (value + 10 <= max)
            value += 10;
        break;
    case ui::SB_PAGEDOWN:
        if (value >= 10)
            value -= 10;
        break;
    case ui::SB_TOP:
        value = max;
        break;
    case ui::SB_BOTTOM:
        value = 0;
        break;
    default:
        // Other codes leave both the value and the bar alone.
        return value;
    }
    SetInvertedScrollPos(bar, max, value);
    return value;
}

void SetProjektSampleRate(ProjektInfo* project, int rate)
{
    if (project)
        project->rate = rate;
}

int GetProjektSampleRate(const ProjektInfo* project) { return project ? project->rate : 1; }

bool CanChangeProjektSampleRate(const ProjektInfo* project)
{
    if (CountProjektObjects(project) < 1)
        return true;
    MessageBoxId(2542, ui::MB_OK);
    return false;
}

char* CopyStringTerminated(char* buffer, const char* source, size_t size)
{
    if (!buffer || size == 0)
        return buffer;
    // One byte is held back for the terminator: "abcdef" into a size of 4 becomes "abc". A null
    // source gives an empty string.
    size_t length = source ? strnlen(source, size - 1) : 0;
    std::memcpy(buffer, source ? source : "", length);
    buffer[length] = '\0';
    return buffer;
}

void SetPlayDialogWindow(QWidget* dialog) { s_playDialog = dialog; }

void RaisePlayDialog()
{
    // To the top without taking the focus.
    if (s_playDialog && s_playDialog->isVisible())
        s_playDialog->raise();
}

}  // namespace vistrel
