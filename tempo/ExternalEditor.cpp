/*
 * Hands a slideshow picture's file to an outside program and swaps in a freshly read source once
 * the file's write time has moved on. EditPictureExternally launches the program and enters the
 * source in the list behind Edited(); PollPass compares that entry with the file and arms a
 * one-shot timer, which ends in ReloadPicture. The list holds plain pointers it does not own, so a
 * source is first looked up among the slideshows' objects before its fields are read. PollPass is
 * driven by the idle call and by a repeating timer that KeepPolling starts and stops with the
 * list. Nothing here locks, so it must stay on one thread.
 */
#include "tempo/ExternalEditor.h"

#include "audio/PlaybackUnit.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"
#include "platform/desktop/DetachedStart.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace vistrel {

namespace {

    constexpr int kHelpId = 57670;
    constexpr int32_t kTextSelectProgram = 173;
    constexpr int32_t kTextProgramFilter = 174;
    constexpr int32_t kFirstErrorText = 150;
    /// The picture option of a reloaded picture: as an inserted picture.
    constexpr int32_t kReloadPictureOption = 0;
    constexpr double kReloadTempo = 120.0;
    constexpr int kPollIntervalMs = 500;

    // A picture source handed to the editor: its file, the file's
    // last-write time when the editor was started (or last seen), and
    // whether a reload is waiting for its timer.
    struct EditedSource {
        // Not owned. The pointer serves as the entry's key, and its target may be read only after
        // SlideshowUsing has found an object that still plays it.
        ProjektInfo* source;
        std::string path;
        int64_t time;
        bool reloadPending;
    };

    // At most one entry per source, which MarkEdited ensures. Adding or erasing invalidates
    // references and iterators into the vector, so none may be held across such a call.
    std::vector<EditedSource>& Edited()
    {
        static std::vector<EditedSource> list;
        return list;
    }

    int& ReloadDelay()
    {
        static int ms = 1000;
        return ms;
    }

    // The file's last-write time in nanoseconds; false when it cannot be
    // found.
    bool FileTime(const std::string& path, int64_t& time)
    {
        struct stat info { };
        if (::stat(path.c_str(), &info) != 0)
            return false;
        // Nanoseconds keep two saves within the same second apart. The cast makes the product 64
        // bits wide: 2 s and 5 ns give 2000000005.
        time = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        return true;
    }

    // Judged by the first track alone; a source without tracks is not a picture.
    bool IsPictureSource(const ProjektInfo* source)
    {
        const SampleInfo* track = FirstTrack(source);
        return track && (track->sampleFlags & kSamplePicture);
    }

    // Calls `visit` for the objects in slideshow, track and play list order. The next node is read
    // after the visit, so a visitor may change an object's fields but must not unlink or free it.
    template <typename Visit> void ForEachObject(Visit visit)
    {
        for (ListNode* p = FirstNode(&Engine()->slideshows); p; p = NextNode(p))
            for (ListNode* t = FirstNode(&AsProjekt(p)->tracks); t; t = NextNode(t))
                for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o))
                    visit(AsProjekt(p), AsEntry(o));
    }

    // The first slideshow with an object playing `source`; null when none
    // does (the source is then no longer watched).
    ProjektInfo* SlideshowUsing(const ProjektInfo* source)
    {
        ProjektInfo* found = nullptr;
        // The walk cannot be broken off, so the test of `found` keeps the first match from being
        // overwritten by later ones. `source` is only compared here, never read, which makes the
        // call usable for a pointer that may have gone stale.
        ForEachObject([&](ProjektInfo* slideshow, PlayListEntry* object) {
            if (!found && object->sourceProjekt == source)
                found = slideshow;
        });
        return found;
    }

    void PollPass();
    void KeepPolling();

    // First in track order, then in play list order, not the object that was selected first. Null
    // when nothing is selected.
    PlayListEntry* FirstSelectedObject(const ProjektInfo* project)
    {
        for (const ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (const ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o))
                if (AsEntry(o)->flags & kEntrySelected)
                    return const_cast<PlayListEntry*>(AsEntry(o));
        return nullptr;
    }

    // Starts the watch of `source`, or restarts it with the file's present time and no pending
    // reload when the editor is launched on it again.
    void MarkEdited(ProjektInfo* source, const std::string& path)
    {
        int64_t time = 0;
        // When the file cannot be examined `time` stays 0, so whatever later time the file shows
        // counts as newer.
        FileTime(path, time);
        auto& list = Edited();
        auto it = std::find_if(
            list.begin(), list.end(), [&](const EditedSource& e) { return e.source == source; });
        if (it == list.end())
            list.push_back({ source, path, time, false });
        else
            *it = { source, path, time, false };
    }

    // Does nothing for a source that is not in the list; ReloadPicture relies on this, as it also
    // passes sources that were never handed to an editor.
    void Unmark(const ProjektInfo* source)
    {
        auto& list = Edited();
        list.erase(std::remove_if(
                       list.begin(), list.end(), [&](const EditedSource& e) { return e.source == source; }),
            list.end());
    }

    // The timer's end of a reload: the picture is read anew and takes the
    // old source's place, unless the source went away meanwhile.
    void ReloadPicture(ProjektInfo* source)
    {
        auto& list = Edited();
        auto it = std::find_if(
            list.begin(), list.end(), [&](const EditedSource& e) { return e.source == source; });
        // The entry can vanish while the timer runs, so the source is looked up again instead of
        // being trusted from the time the timer was armed.
        if (it == list.end())
            return;
        ProjektInfo* slideshow = SlideshowUsing(source);
        if (!slideshow) {
            list.erase(it);
            return;
        }
        // A copy, because the path is still needed for the comparisons below and must not depend
        // on the list entry staying in place during the import.
        std::string const path = it->path;
        // Cleared before the import so that a failed one leaves an entry PollPass examines again;
        // a pending entry is skipped there.
        it->reloadPending = false;
        ProjektInfo* fresh = ImportFileAsProjekt(path, kReloadPictureOption, slideshow, kReloadTempo, 0);
        if (!fresh)
            return; // the stored time is new already: the next save tries again
        // The new source is the edited file itself, as a dropped picture's
        // source is: a save of the slideshow names it and writes nothing.
        fresh->hasFileName = 1;
        ++fresh->changeCounter;
        // Other sources of the same file (the picture dropped into another
        // slideshow on its own) show the edited picture as well.
        std::vector<ProjektInfo*> same { source };
        // The sources are gathered first and replaced after the walk. The search in `same` keeps a
        // source that several objects play from being entered twice.
        ForEachObject([&](ProjektInfo*, PlayListEntry* object) {
            ProjektInfo* other = object->sourceProjekt;
            if (other && other != fresh && IsPictureSource(other)
                && std::find(same.begin(), same.end(), other) == same.end()
                && BuildPath(other->folder, other->name) == path)
                same.push_back(other);
        });
        for (ProjektInfo* old : same) {
            ReplaceSourceInObjects(old, fresh);
            Unmark(old);
        }
    }

} // namespace

CForge::CForge(const std::string& path, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit picture in external paint program"));
    auto* layout = new QVBoxLayout(this);
    auto* intro
        = new QLabel(QStringLiteral("The selected bitmap object can be edited in an external paint program. "
                                    "After saving in the external program the bitmap is automatically "
                                    "reloaded."),
            this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(new QLabel(QStringLiteral("Path and file name of paint program :"), this));
    auto* row = new QHBoxLayout;
    m_edit = new QLineEdit(QString::fromStdString(path), this);
    m_edit->setObjectName(QStringLiteral("101"));
    m_edit->setMinimumWidth(360);
    row->addWidget(m_edit, 1);
    auto* browse = new QPushButton(QStringLiteral("?"), this);
    browse->setObjectName(QStringLiteral("3"));
    browse->setFixedWidth(28);
    // Qt makes push buttons in a dialog auto-default; switching it off keeps Enter in the edit
    // from opening the file dialog.
    browse->setAutoDefault(false);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QString::number(kHelpId));
    help->setAutoDefault(false);
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout, { help });
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(help, &QPushButton::clicked, this, [] {
        MessageBoxText("Give the program that edits pictures, for example an image editor such as GIMP. "
                       "\"xdg-open\" opens the picture with the desktop's program for pictures.");
    });
    ApplyPlainDialogLook(*this);
}

// Blanks around the typed path are cut, since the result is used as the program name as it stands.
std::string CForge::Path() const { return m_edit->text().trimmed().toStdString(); }

void CForge::Browse()
{
    // The dialog takes over the icon of its parent's window; without a parent it keeps its own.
    if (QWidget* top = window(); top && parentWidget())
        top->setWindowIcon(parentWidget()->window()->windowIcon());
    std::string const current = Path();
    // A bare command such as "xdg-open" has no folder part: the folder stays empty and the whole
    // text is the name. "/usr/bin/gimp" is split into its folder and "gimp".
    std::string folder = current.find('/') != std::string::npos ? GetFolderOfPath(current) : std::string();
    std::string name = current.find('/') != std::string::npos ? GetFileNameOfPath(current) : current;
    std::string chosen;
    if (FileDialogWithFilter(
            chosen, kTextSelectProgram, &folder, &name, TableText(kTextProgramFilter).c_str(), true, 0)
        && !chosen.empty())
        m_edit->setText(QString::fromStdString(chosen));
}

int32_t ChooseExternalEditor(ProjektInfo*, std::string& path, int)
{
    // Without a program the desktop's opener is offered.
    CForge dialog(path.empty() ? std::string("xdg-open") : path);
    if (RunDialog(dialog) != QDialog::Accepted)
        return 0;
    // Written on OK only, so a cancelled dialog leaves the caller's path unchanged.
    path = dialog.Path();
    return 1;
}

// Translates the system error number of the start into the launch codes that LaunchErrorText
// knows. Success is 33, because EditPictureExternally asks for a value above kLaunchSucceeded;
// errors not listed become 0.
int32_t LaunchExternalEditor(const std::string& program, const std::string& file)
{
    switch (StartDetachedProgram(program, { file })) {
    case 0:
        return kLaunchSucceeded + 1;
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
        return 5;
    case ENOEXEC:
        return 11;
    case ENOMEM:
        return 8;
    default:
        return 0;
    }
}

std::string LaunchErrorText(int32_t code)
{
    // The place of a code in this table, not its value, selects the text: code 5 stands at index 3
    // and gives text 153, code 11 at index 7 gives 157. Entries must therefore keep the order of
    // the texts.
    static constexpr int32_t kCodes[] = { 0, 2, 3, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21 };
    for (int32_t i = 0; i < int32_t(std::size(kCodes)); ++i)
        if (kCodes[i] == code)
            return TableText(kFirstErrorText + i);
    char text[64];
    std::snprintf(text, sizeof text, "The program could not be started (error %d).", int(code));
    return text;
}

void ReportWinExecError(int32_t code, const std::string& commandLine)
{
    if (code >= kLaunchSucceeded)
        return;
    std::string const text = commandLine + "\n" + LaunchErrorText(code);
    MessageBoxText(text.c_str());
}

void EditPictureExternally(ProjektInfo* project, std::string& editorPath)
{
    PlayListEntry* object = project ? FirstSelectedObject(project) : nullptr;
    // Besides being a picture, the object needs its source project, from whose folder and name the
    // file path is built.
    if (!object || !object->sourceTrack || !(object->sourceTrack->sampleFlags & kSamplePicture)
        || !object->sourceProjekt)
        return;
    ProjektInfo* source = object->sourceProjekt;
    std::string const file = BuildPath(source->folder, source->name);
    if (editorPath.empty() && !ChooseExternalEditor(project, editorPath, kExternalEditorTemplate))
        return;
    // Repeats until a start succeeds or the path dialog is cancelled. A newly entered path goes
    // straight into `editorPath`, so the caller keeps it even when the following start fails.
    for (;;) {
        int32_t const result = LaunchExternalEditor(editorPath, file);
        // The command line as the message shows it; the program itself gets
        // the file as its one argument.
        ReportWinExecError(result, "\"" + editorPath + "\" \"" + file + "\"");
        if (result > kLaunchSucceeded) {
            // Marked only after a successful start, so a failed or cancelled attempt leaves no
            // entry to watch.
            MarkEdited(source, file);
            KeepPolling();
            return;
        }
        if (!ChooseExternalEditor(project, editorPath, kExternalEditorTemplate))
            return;
    }
}

namespace {

    // One pass over the edited sources.
    void PollPass()
    {
        auto& list = Edited();
        // Sources that no object plays any more are not watched.
        list.erase(std::remove_if(list.begin(), list.end(),
                       [](const EditedSource& e) { return !e.reloadPending && !SlideshowUsing(e.source); }),
            list.end());
        for (EditedSource& e : list) {
            // A timer is already on its way for this entry; a second one would import the same
            // picture twice.
            if (e.reloadPending)
                continue;
            int64_t time = 0;
            if (!FileTime(e.path, time) || time <= e.time)
                continue;
            // Stored before the reload, so one save triggers one reload even if the import fails.
            e.time = time;
            if (!IsPictureSource(e.source))
                continue;
            e.reloadPending = true;
            // The timer gets the source pointer instead of the entry, because `e` refers into a
            // vector that may change before the timer fires.
            ProjektInfo* source = e.source;
            QTimer::singleShot(ReloadDelay(), [source] { ReloadPicture(source); });
            // Further changed files keep their old stored time and are therefore found by a later
            // pass.
            return;
        }
    }

    // While a picture is in the editor's hands the passes go on by a timer
    // that the idle work starts, so that a save is seen without the user
    // touching the program.
    void KeepPolling()
    {
        // The application object owns the timer and deletes it at its end; QPointer then turns
        // null instead of dangling.
        static QPointer<QTimer> timer;
        if (Edited().empty()) {
            if (timer)
                timer->stop();
            return;
        }
        if (!timer) {
            if (!QCoreApplication::instance())
                return;
            timer = new QTimer(QCoreApplication::instance());
            timer->setInterval(kPollIntervalMs);
            QObject::connect(timer, &QTimer::timeout, [] {
                // Passes are skipped during playback, but the timer goes on, so a save made
                // meanwhile is noticed at the first tick afterwards.
                if (!ThePlaybackState().playing && !ThePlaybackState().fullScreenPlaying)
                    PollPass();
                if (Edited().empty() && timer)
                    timer->stop();
            });
        }
        if (!timer->isActive())
            timer->start();
    }

} // namespace

// The pass comes first because it may drop the last entry, upon which KeepPolling stops the timer.
void PollExternallyEditedPictures()
{
    PollPass();
    KeepPolling();
}

void ReplaceSourceInObjects(ProjektInfo* oldSource, ProjektInfo* newSource)
{
    if (!oldSource || !newSource || oldSource == newSource)
        return;
    // Slideshows are noted once each and redrawn after the walk, so one with many affected objects
    // is redrawn a single time and with all of them already switched.
    std::vector<ProjektInfo*> changed;
    ForEachObject([&](ProjektInfo* slideshow, PlayListEntry* object) {
        if (object->sourceProjekt != oldSource)
            return;
        object->sourceProjekt = newSource;
        // The smaller count keeps TrackAt within both sources: with 2 old tracks and 1 new one,
        // only index 0 is compared.
        int32_t const pairs = std::min(oldSource->trackCount, newSource->trackCount);
        for (int32_t k = 0; k < pairs; ++k) {
            SampleInfo* oldTrack = TrackAt(oldSource, k);
            if (object->sourceTrack != oldTrack)
                continue;
            SampleInfo* newTrack = TrackAt(newSource, k);
            // The object is a user of its track, so the lock has to move along with the pointer:
            // the new track is locked before the old one is released.
            LockSample(newTrack);
            UnLockSample(oldTrack);
            object->sourceTrack = newTrack;
            break;
        }
        object->sourceEnd = newSource->length;
        object->unstretchedSourceEnd = newSource->length;
        object->flags |= kEntryChanged;
        if (std::find(changed.begin(), changed.end(), slideshow) == changed.end())
            changed.push_back(slideshow);
    });
    for (ProjektInfo* slideshow : changed)
        Shell().RedrawProjekt(slideshow);
}

// A negative wait becomes 0. The value is read when a timer is armed, so reloads already waiting
// keep their old delay.
void SetExternalReloadDelay(int milliseconds) { ReloadDelay() = std::max(milliseconds, 0); }

bool IsEditedExternally(const ProjektInfo* source)
{
    auto const& list = Edited();
    return std::any_of(list.begin(), list.end(), [&](const EditedSource& e) { return e.source == source; });
}

} // namespace vistrel
