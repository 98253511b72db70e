/*
 * Keeps the one open editor in a file-level pointer and takes it through opening, switching and
 * closing; every opening passes through a close first. The callbacks in s_host supply the owner
 * window, the monitor rectangle and the key handling, so a host with a main window must be
 * installed before an editor can open. The rest serves the editor's controls: two lookups filter
 * the parameter table by one shared rule, and the gesture clock gives the times that
 * WriteDrawnGesture later turns into curve points.
 */
#include "AudioEffects/ui/DynamicFxEditor.h"

#include "AudioEffects/ui/DynamicFXDlg.h"
#include "controls/SmallRoutines.h"
#include "editing/RubberCurveEditing.h"
#include "engine/projects/EffectParameterTables.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cmath>

namespace vistrel {

namespace {

    DynamicFxEditorHost s_host;
    // A QPointer turns null by itself once the dialog is destroyed, by whatever route, so each
    // function here tests it anew.
    QPointer<CDynamicFXDlg> s_editor;
    std::function<int64_t()> s_gestureClock;

    /// The first table row of a curve parameter; the rows before are the
    /// effect classes.
    constexpr int kFirstCurveRow = 6;
    /// Keys whose rows have no text of their own: listed, they would all be
    /// found as the first of them.
    constexpr int32_t kFirstUnnamedKey = 78;
    constexpr int32_t kLastUnnamedKey = 83;

    bool Listed(const RubberParamRow& row) { return row.key < kFirstUnnamedKey || row.key > kLastUnnamedKey; }

    /// Closes `editor` at once: it leaves the open slot before its window
    /// goes, so that nothing reaches it afterwards.
    void CloseEditor(CDynamicFXDlg* editor)
    {
        if (!editor)
            return;
        if (s_editor == editor)
            s_editor = nullptr;
        editor->close();
    }

} // namespace

void InstallDynamicFxEditorHost(DynamicFxEditorHost host)
{
    // An open editor is owned by the old host's window, so it closes before that host is replaced.
    if (!host.mainWindow)
        CloseDynamicFxEditor();
    s_host = std::move(host);
}

// Without an installed callback the answer is false, and the key stays with the editor.
bool OfferKeyToMainWindow(QKeyEvent& event) { return s_host.mainWindowKey && s_host.mainWindowKey(event); }

void OpenDynamicFxEditor(ProjektInfo* project, PlayListEntry* object)
{
    QWidget* owner = s_host.mainWindow ? s_host.mainWindow() : nullptr;
    // Checked before the close below, so a refused request leaves an open editor as it is.
    if (!project || !object || !owner)
        return;
    CloseDynamicFxEditor();
    auto* editor = new CDynamicFXDlg(project, object, owner);
    s_editor = editor;
    // Set only after the close above, which takes the flag off the previous object; that may be
    // this very object.
    object->flags |= kEntryDynamicFxShown;
    // The right edge at the main window's, the top below the docked monitor.
    editor->adjustSize();
    QRect const frame = owner->frameGeometry();
    QRect const monitor = s_host.monitorRect ? s_host.monitorRect() : QRect();
    int const top = monitor.isEmpty() ? frame.top() : monitor.bottom() + 1;
    // QRect::right() is the last column inside, hence the + 1: a right edge of 1919 and a width of
    // 400 give x = 1520, covering 1520 to 1919.
    editor->move(frame.right() + 1 - editor->frameGeometry().width(), top);
    editor->show();
}

void CloseDynamicFxEditor()
{
    CDynamicFXDlg* editor = s_editor;
    if (!editor)
        return;
    if (PlayListEntry* object = editor->Object())
        object->flags &= ~kEntryDynamicFxShown;
    CloseEditor(editor);
}

void CloseDynamicFxEditorFor(ProjektInfo* project, PlayListEntry* object)
{
    CDynamicFXDlg* editor = s_editor;
    if (!editor || (project && editor->Projekt() != project) || (object && editor->Object() != object))
        return;
    // The flag stays as it is here, unlike in CloseDynamicFxEditor, because clearing it would
    // write to the object.
    editor->Forget();
    CloseEditor(editor);
}

void SwitchDynamicFxEditor(PlayListEntry* object)
{
    CDynamicFXDlg* editor = s_editor;
    if (!editor || !object || editor->Object() == object)
        return;
    // The project is read from the old editor before the call closes it.
    OpenDynamicFxEditor(editor->Projekt(), object);
}

CDynamicFXDlg* OpenedDynamicFxEditor() { return s_editor; }

std::vector<const RubberParamRow*> DynamicFxCurveRows(int32_t classKey)
{
    std::vector<const RubberParamRow*> rows;
    std::span<const RubberParamRow> const table = RubberParamTable();
    for (size_t n = kFirstCurveRow; n < table.size(); ++n)
        if (table[n].parent == classKey && Listed(table[n]))
            rows.push_back(&table[n]);
    return rows;
}

const RubberParamRow* DynamicFxCurveRow(int32_t key)
{
    std::span<const RubberParamRow> const table = RubberParamTable();
    // If several listed rows carry the key, the first one wins; CRFXActiveListCtrl::Fill relies on
    // that.
    for (size_t n = kFirstCurveRow; n < table.size(); ++n)
        if (table[n].key == key && Listed(table[n]))
            return &table[n];
    return nullptr;
}

double WriteDrawnGesture(ProjektInfo* project, PlayListEntry* object, std::span<const int32_t> positions,
    std::span<const int64_t> times)
{
    size_t const n = std::min(positions.size(), times.size());
    // A click without a move records nothing: there is no gesture to
    // stretch, and the curve stays as it was.
    if (!project || !object || object->activeCurve == -1 || n < 2)
        return 0.0;
    int32_t const key = object->activeCurve;
    double const rate = GetProjektSampleRate(project);
    // The gesture's length in samples. At 44100 Hz, 2000 ms give 88200; an object of 441000
    // samples then has a stretch of 5, and a position recorded after 500 ms lands at offset
    // 110250.
    double const span = double(times[n - 1] - times[0]) / 1000.0 * rate;
    // When all times are equal there is no length to divide by; a factor of 1 then puts every
    // point on the source start.
    double const stretch = span > 0.0 ? double(object->sourceEnd - object->sourceStart) / span : 1.0;
    DeleteRubberPointsInRange(object, key, object->sourceStart, object->sourceEnd + 10);
    for (size_t i = 0; i < n; ++i) {
        double const offset = std::trunc(stretch * double(times[i] - times[0]) / 1000.0 * rate);
        // Slider positions run downwards: 0 becomes 32767 and 65535 becomes -32768.
        AddRubberPoint(object, key, object->sourceStart + int32_t(offset), 32767 - positions[i]);
    }
    return stretch;
}

int64_t DynamicFxGestureTime()
{
    if (s_gestureClock)
        return s_gestureClock();
    // Only differences between these times are used, so the clock's starting point is irrelevant,
    // while a change of the system time cannot distort a gesture.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetDynamicFxGestureClockForTests(std::function<int64_t()> clock) { s_gestureClock = std::move(clock); }

} // namespace vistrel
