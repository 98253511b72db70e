// Slides and objects dragged from the arranger onto the file manager's list
// in the running program: a video becomes a take file in the folder the
// list shows (read back into the slideshow it brings the video again) and
// leaves the slideshow; a photo, which makes no take, stays in it. Undo
// gives the slideshow back. The menu's "Save objects as
// takes..." writes the take beside the video, and skips it once all 1000
// numbered names are taken.

#include "controls/tests/SkinTestSupport.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Objects.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::SavedProjektBytes;
using vistrel::testing::WithFileListAt;
namespace fs = std::filesystem;

// The command number as the tests hand it to `CRud4Doc::OnCmdMsg`, which runs the command
// directly, with no menu opened.
constexpr win::UINT kSaveObjectsAsTakes = 33267;

using vistrel::testing::Mouse;

// The hand's way from an object of the view onto the file list: pressed on
// the object, a step to the right on its row, then over the list's middle
// (in the view's coordinates, far outside the view) and let go there.
void DragOntoFileList(QWidget* view, QPoint from, CAppListView& list)
{
    // The view and the list are different widgets, so the list's centre goes through global
    // coordinates to become a point the view's mouse events can carry.
    const QPoint over = view->mapFromGlobal(list.mapToGlobal(list.rect().center()));
    // The release has to fall outside the view, or the gesture would be a drag within the
    // arranger. A failed assertion here returns only from this helper, and the calling test goes
    // on.
    ASSERT_FALSE(view->rect().contains(over)) << "the list lies beside the arranger";
    // All five events go to the view, even those over the list: Qt keeps sending mouse events to
    // the widget in which the button was pressed until it is let go.
    Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, from + QPoint(8, 0), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, from + QPoint(16, 0), Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, over, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, over, Qt::NoButton);
    QCoreApplication::processEvents();
}

std::vector<PlayListEntry*> Objects(ProjektInfo* project, int32_t track)
{
    // The vector is a snapshot of pointers in track order, so two calls can be compared to show
    // that the very same objects are still there. The tests look objects up afresh after an undo.
    std::vector<PlayListEntry*> out;
    for (PlayListEntry* e = FirstTrackEntry(TrackAt(project, track)); e; e = NextEntry(e))
        out.push_back(e);
    return out;
}

// The source kind is a set of bits, so the test masks one bit and does not compare the whole
// value.
bool IsVideoObject(const PlayListEntry* e) { return (EntrySourceKind(e) & kSampleVideo) != 0; }
bool IsPhotoObject(const PlayListEntry* e) { return (EntrySourceKind(e) & kSamplePicture) != 0; }

// Searches track 0 only, in track order. Null means that no object of the kind is left there,
// which the tests use as proof that a dragged video has gone.
PlayListEntry* FirstOf(ProjektInfo* project, bool (*kind)(const PlayListEntry*))
{
    for (PlayListEntry* e : Objects(project, 0))
        if (kind(e))
            return e;
    return nullptr;
}

QPoint CentreOfObject(ProjektInfo* project, PlayListEntry* object)
{
    // The object must lie on track 0. The rectangle starts zeroed, so when the layout finds no
    // place for the object the failure is recorded and the point is (0, 0).
    win::RECT r {};
    EXPECT_TRUE(StoryboardLayout().ObjectRect(project, TrackAt(project, 0), object, r));
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

std::vector<std::string> SortedFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    // Directory iteration has no promised order, so the names are sorted before they are compared
    // with an expected list. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The chunk ids at the top of a RIFF "PRDL" form, read by python.
std::string TopChunks(const fs::path& take)
{
    // The result goes one folder above the take's own: for Takes/Holiday_000.tak it lands beside
    // Takes. Written next to the take, it would show up in the file counts the tests make.
    fs::path const out = take.parent_path().parent_path() / "chunks.txt";
    // The walk starts at byte 12, behind "RIFF", the size and the form type. Each step passes the
    // 8-byte chunk header, the data and a pad byte after an odd length: a chunk of 5 bytes
    // advances 8 + 5 + 1 = 14. A LIST is named with its type, as in "LIST/objs", and is stepped
    // over whole, so chunks nested in it do not appear.
    std::string const script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "ids=[d[0:4].decode(),d[8:12].decode()]\n"
                               "p=12\n"
                               "while p+8<=len(d):\n"
                               "  i=d[p:p+4].decode(); n=struct.unpack('<I',d[p+4:p+8])[0]\n"
                               "  ids.append(i+('/'+d[p+8:p+12].decode() if i=='LIST' else ''))\n"
                               "  p+=8+n+(n&1)\n"
                               "open(sys.argv[2],'w').write(' '.join(ids))\n";
    EXPECT_EQ(vistrel::testing::RunProgram({ "python3", "-c", script, take.string(), out.string() }), 0);
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    return text;
}

// What a look gets to work with. The three pointers belong to the running program and are good
// only while the look runs; the two paths are set before the program starts.
struct Show {
    ProjektInfo* project = nullptr;
    shell::CRud4View* view = nullptr;
    CAppListView* list = nullptr;
    fs::path takes; ///< the folder the file list shows
    fs::path clip; ///< the video
};

// Runs `look` in the program with a slideshow of a video (with sound) and
// a photo, in the storyboard or on the timeline, and the file list showing
// an empty folder "Takes".
void WithVideoAndPhoto(bool storyboard, const std::function<void(Show&)>& look)
{
    ProgramHome home;
    Show show;
    show.takes = home.Path() / "Takes";
    fs::create_directories(show.takes);
    fs::path const media = home.Path() / "Media";
    fs::create_directories(media);
    show.clip = media / "Holiday.avi";
    // One test picture input and no audio input: 2 seconds at 25 frames give 50 frames of 160x120
    // and no sound stream. The takes made from this clip are therefore expected to hold a single
    // "LIST/objs".
    ASSERT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25", "-t", "2", "-c:v", "mjpeg", "-q:v", "3", show.clip.string(),
                  "-nostdin" }),
        0);
    fs::path const photo = media / "Beach.jpg";
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", photo.string() }),
        0);
    // No answers are queued. The object is there to record what the program shows, which the loop
    // at the end turns into failures.
    ui::ScriptedRequesters requesters;
    // An ASSERT inside the lambda leaves only the lambda, so this flag is what tells the outer
    // function that the look was reached and ran through.
    bool looked = false;
    WithFileListAt(show.takes, [&](CMainFrame&, CAppListView& list) {
        show.list = &list;
        show.project = GetActiveProjekt();
        ASSERT_NE(show.project, nullptr);
        show.view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(show.project->view));
        ASSERT_NE(show.view, nullptr);
        // The video goes in before the photo, and the timeline test relies on that order when it
        // expects the video first, at position 0, after its undo.
        for (const fs::path& file : { show.clip, photo })
            ASSERT_NE(InsertFileAtPosition(
                          file.string(), file.c_str(), 0, kEndMark, show.project, kInsertAll, true, 0, 1),
                nullptr)
                << file;
        shell::SetExpertInterface();
        // The command only flips the display, so it is called just when the present mode differs
        // from the wanted one. The assertion below confirms the result.
        if (storyboard != StoryboardLayout().IsStoryboardDisplay(show.project))
            shell::ToggleStoryboard(show.project);
        ResetRangeAndViews(show.project);
        RedrawProjekt(show.project);
        // Made once both files are placed. The tests undo once after a drag and expect this
        // slideshow of two objects back.
        CreateUndoProjekt(show.project);
        QCoreApplication::processEvents();
        ASSERT_EQ(StoryboardLayout().IsStoryboardDisplay(show.project), storyboard);
        ASSERT_NE(FirstOf(show.project, IsVideoObject), nullptr);
        ASSERT_NE(FirstOf(show.project, IsPhotoObject), nullptr);
        look(show);
        // `HasFatalFailure` covers the whole test so far, so a fatal failure in a helper such as
        // `DragOntoFileList` also leaves the flag false, though the look itself went on.
        looked = !::testing::Test::HasFatalFailure();
        // Reached even when an assertion ended the look early, since that returns only from the
        // look. With the counter at 0 the program closes without asking to save.
        show.project->changeCounter = 0;
        shell::SetSimpleInterface();
    });
    EXPECT_TRUE(looked);
    // Placing a video looks for an HD project holding its soundtrack among
    // a few guessed names; guesses that do not exist are no error, so
    // nothing may be shown.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "unexpected message: " << shown.text;
}

TEST(TakesOnFileList, AVideoSlideBecomesATakeAndAPhotoSlideStays)
{
    WithVideoAndPhoto(true, [](Show& s) {
        const fs::path home = s.takes.parent_path();
        // The saved bytes serve as a fingerprint of the whole slideshow, to be compared with a
        // second save after the undo. Both files go to the home folder, outside the folder the
        // list shows.
        const std::string before = SavedProjektBytes(s.project, home / "before.dsq");
        const int changesBefore = s.project->changeCounter;
        PlayListEntry* video = FirstOf(s.project, IsVideoObject);
        DragOntoFileList(s.view, CentreOfObject(s.project, video), *s.list);

        // The take is in the shown folder, named after the video, and the
        // list shows it.
        ASSERT_EQ(SortedFilesIn(s.takes), std::vector<std::string> { "Holiday_000.tak" });
        const fs::path take = s.takes / "Holiday_000.tak";
        EXPECT_EQ(TopChunks(take), "RIFF PRDL tmbi tmbd SOBJ LIST/phys LIST/objs");
        EXPECT_TRUE(s.list->Model().IndexOfPath(take.string()).isValid()) << "the list was read again";
        // The slide left the storyboard.
        EXPECT_EQ(FirstOf(s.project, IsVideoObject), nullptr);
        EXPECT_EQ(Objects(s.project, 0).size(), 1u);
        EXPECT_GT(s.project->changeCounter, changesBefore);

        // Undo gives the slideshow back as it was.
        ASSERT_EQ(UndoProjekt(s.project), 0);
        // Compared inside EXPECT_TRUE, so a mismatch reports the message and does not print two
        // whole project files.
        EXPECT_TRUE(SavedProjektBytes(s.project, home / "undone.dsq") == before) << "undo gives the slideshow back";

        // A photo makes no take: it stays where it was.
        const int changes = s.project->changeCounter;
        // Looked up after the undo, and the reference values below are also taken then, so they
        // describe the restored slideshow.
        PlayListEntry* photo = FirstOf(s.project, IsPhotoObject);
        ASSERT_NE(photo, nullptr);
        const std::vector<PlayListEntry*> slides = Objects(s.project, 0);
        const int32_t start = photo->start, end = photo->end, length = s.project->length;
        DragOntoFileList(s.view, CentreOfObject(s.project, photo), *s.list);
        // The undo restored the slideshow but left the first take on disk, so exactly that one
        // name is still expected.
        EXPECT_EQ(SortedFilesIn(s.takes), std::vector<std::string> { "Holiday_000.tak" }) << "no file for the photo";
        EXPECT_EQ(Objects(s.project, 0), slides) << "the photo stays";
        EXPECT_EQ(photo->start, start);
        EXPECT_EQ(photo->end, end);
        EXPECT_EQ(s.project->length, length);
        EXPECT_EQ(s.project->changeCounter, changes);
    });
}

TEST(TakesOnFileList, AVideoDraggedOnTheTimelineBecomesATakeAndAPhotoStays)
{
    WithVideoAndPhoto(false, [](Show& s) {
        PlayListEntry* video = FirstOf(s.project, IsVideoObject);
        // Length and source are noted before the drag, because the object leaves the slideshow
        // with it. The take read back must match both.
        const int32_t length = video->end - video->start;
        const ProjektInfo* source = video->sourceProjekt;
        DragOntoFileList(s.view, CentreOfObject(s.project, video), *s.list);
        ASSERT_EQ(SortedFilesIn(s.takes), std::vector<std::string> { "Holiday_000.tak" });
        const fs::path take = s.takes / "Holiday_000.tak";
        EXPECT_EQ(TopChunks(take), "RIFF PRDL tmbi tmbd SOBJ LIST/phys LIST/objs");
        EXPECT_EQ(FirstOf(s.project, IsVideoObject), nullptr) << "the video left the timeline";
        ASSERT_NE(FirstOf(s.project, IsPhotoObject), nullptr);

        // The take read back brings the video again.
        PlayListEntry* back = InsertFileAtPosition(take.string(), nullptr, 0, kEndMark, s.project, 0, true, 0x20, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(IsVideoObject(back));
        // The pointers are equal only if the take leads to the source project already loaded, not
        // to a second copy of it.
        EXPECT_EQ(back->sourceProjekt, source);
        EXPECT_EQ(back->end - back->start, length);
        ASSERT_EQ(UndoProjekt(s.project), 0);
        const std::vector<PlayListEntry*> undone = Objects(s.project, 0);
        // Two objects are the original video and the photo. Three would mean that the video read
        // back had stayed too, and one that the dragged video was still missing.
        ASSERT_EQ(undone.size(), 2u) << "undo gives the video back, and only it";
        EXPECT_TRUE(IsVideoObject(undone[0]));
        EXPECT_EQ(undone[0]->start, 0);

        PlayListEntry* photo = FirstOf(s.project, IsPhotoObject);
        DragOntoFileList(s.view, CentreOfObject(s.project, photo), *s.list);
        EXPECT_EQ(SortedFilesIn(s.takes), std::vector<std::string> { "Holiday_000.tak" }) << "no file for the photo";
        EXPECT_EQ(FirstOf(s.project, IsPhotoObject), photo) << "the photo stays in the slideshow";
    });
}

TEST(TakesOnFileList, TheMenuCommandWritesTheTakeBesideTheVideoUnlessAllNamesAreTaken)
{
    WithVideoAndPhoto(true, [](Show& s) {
        CRud4Doc* document = FindDocumentOf(s.project);
        ASSERT_NE(document, nullptr);
        const fs::path media = s.clip.parent_path();
        PlayListEntry* video = FirstOf(s.project, IsVideoObject);
        // Only the video is selected.
        for (PlayListEntry* e : Objects(s.project, 0))
            e->flags &= ~kEntrySelected;
        // The flag is set directly, without a click. The bit operations leave the objects' other
        // flags as they are.
        video->flags |= kEntrySelected;

        EXPECT_TRUE(document->OnCmdMsg(kSaveObjectsAsTakes, 0));
        EXPECT_TRUE(fs::exists(media / "Holiday_000.tak"));
        // Unlike the drag, the command must keep the very same object in place, hence the
        // comparison of pointers.
        EXPECT_EQ(FirstOf(s.project, IsVideoObject), video) << "the command leaves the slideshow alone";

        // With every numbered name taken the video is skipped.
        for (int i = 1; i < 1000; ++i) {
            // The first command wrote number 000, so the loop adds 001 to 999 to make 1000 names.
            // Number 7 gives "Holiday_007.tak", 15 characters and the closing zero, which fits the
            // buffer.
            char name[32];
            std::snprintf(name, sizeof name, "Holiday_%03d.tak", i);
            // The unnamed stream closes at the end of the statement, so its single byte is on disk
            // before the sizes are read. That is where the expected size 1 of number 999 comes
            // from.
            std::ofstream(media / name) << "x";
        }
        const size_t files = SortedFilesIn(media).size();
        const auto first = fs::file_size(media / "Holiday_000.tak");
        // The command still reports itself handled when it skips the video, and it must do so
        // silently: `WithVideoAndPhoto` fails on any message shown.
        EXPECT_TRUE(document->OnCmdMsg(kSaveObjectsAsTakes, 0));
        EXPECT_EQ(SortedFilesIn(media).size(), files);
        EXPECT_EQ(fs::file_size(media / "Holiday_000.tak"), first) << "no take is written over";
        EXPECT_EQ(fs::file_size(media / "Holiday_999.tak"), 1u) << "no take is written over";
    });
}

// The thumbnail of a take as a bitmap file: "tmbi" and "tmbd" behind a
// 14-byte file header, and what ImageMagick's identify says of it.
std::string IdentifyThumbnail(const fs::path& take)
{
    fs::path const bmp = take.parent_path().parent_path() / "thumbnail.bmp";
    // The script keeps the first chunk of each id and puts "BM" and a file header in front. The
    // pixel offset 54 is 14 + 40, so "tmbi" must be a 40-byte bitmap header with the pixels
    // directly behind it. The bit depth is read at byte 14 of that header. For 48x36 at 24 bits a
    // row takes 144 bytes, the pixels 5184 and the file 5238.
    std::string const script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "p=12; c={}\n"
                               "while p+8<=len(d):\n"
                               "  i=d[p:p+4].decode(); n=struct.unpack('<I',d[p+4:p+8])[0]\n"
                               "  c.setdefault(i,d[p+8:p+8+n]); p+=8+n+(n&1)\n"
                               "h=c['tmbi']; b=c['tmbd']\n"
                               "open(sys.argv[2],'wb').write(b'BM'+struct.pack('<IHHI',14+len(h)+len(b),0,0,54)+h+b)\n"
                               "print('%d-bit' % struct.unpack_from('<H', h, 14)[0])\n";
    std::string bits;
    EXPECT_EQ(vistrel::testing::RunProgram({ "python3", "-c", script, take.string(), bmp.string() }, &bits), 0);
    std::string out;
    EXPECT_EQ(vistrel::testing::RunProgram({ "identify", "-format", "%m %wx%h", bmp.string() }, &out), 0);
    // Python's print ends with a line break, which would otherwise stand inside the joined text:
    // "24-bit" and its break become plain "24-bit".
    for (std::string* text : { &bits, &out })
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
    return out + " " + bits;
}

TEST(TakesOnFileList, AVideoWithItsSoundBecomesOneTakeWithAThumbnail)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Media";
    fs::create_directories(media);
    fs::path const clip = media / "Party.avi";
    // Both generated inputs are endless, so the limit of 2 seconds ends picture and sound
    // together.
    ASSERT_EQ(vistrel::testing::RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                  "2", "-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le", clip.string(), "-nostdin" }),
        0);
    ui::ScriptedRequesters requesters;
    bool looked = false;
    const int code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        // A guard and not a plain assignment at the end, because the assertions below can leave
        // the lambda early and the counter must be 0 then too.
        vistrel::testing::Unchanged unchanged { project };
        PlayListEntry* video
            = InsertFileAtPosition(clip.string(), clip.c_str(), 0, kEndMark, project, kInsertAll, true, 0, 1);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(IsVideoObject(video));
        // Its sound lies under it with exactly its span.
        PlayListEntry* sound = nullptr;
        // The search starts at track 1, below the video's own track. A match has the video's exact
        // start and end but another source project, which tells the sound from a second copy of
        // the video.
        for (int32_t t = 1; t < project->trackCount && !sound; ++t)
            for (PlayListEntry* e : Objects(project, t))
                if (e->start == video->start && e->end == video->end && e->sourceProjekt != video->sourceProjekt)
                    sound = e;
        ASSERT_NE(sound, nullptr) << "the video's sound was placed with it";
        // Every track is cleared, so that the video and its sound are the only objects the command
        // finds selected.
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* e : Objects(project, t))
                e->flags &= ~kEntrySelected;
        video->flags |= kEntrySelected;
        sound->flags |= kEntrySelected;
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kSaveObjectsAsTakes, 0));
        looked = true;
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(looked);
    fs::path const take = media / "Party_000.tak";
    ASSERT_TRUE(fs::exists(take));
    EXPECT_FALSE(fs::exists(media / "Party_001.tak")) << "the sound goes into the video's take";
    // One "LIST/objs" more than the silent clip's take has, while the thumbnail chunks still
    // appear once.
    EXPECT_EQ(TopChunks(take), "RIFF PRDL tmbi tmbd SOBJ LIST/phys LIST/objs LIST/objs");
    // The thumbnail keeps the clip's 4:3 shape: 160x120 scaled by 0.3 is 48x36.
    EXPECT_EQ(IdentifyThumbnail(take), "BMP3 48x36 24-bit");
}

} // namespace
