// The running file manager lists every kind of file the program reads, made
// by ImageMagick, ffmpeg and sox: pictures and videos show their own picture
// as thumbnail (an orange clip or photo shows orange), sounds the sound
// image the WAVE and MP3 files show, and a click on a video previews it in
// the monitor; a file of no such kind stays out of the list.

#include "controls/tests/SkinTestSupport.h"
#include "explorer/FolderListing.h"
#include "media/preview/MediaFilePreview.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/Settle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using vistrel::testing::ClickRow;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::WithFileListAt;

namespace fs = std::filesystem;

// One table drives the whole test: a row's group picks the tool that makes its file and the check
// its icon must pass, and for videos also a click to preview. The files are made before the file
// manager opens on their folder, so the first listing already meets all of them. Icons are read
// only after the model's pending thumbnails were waited for. The sound devices are swapped before
// the program runs and put back after it, because that setting outlives the run.
constexpr const char* kKindsOrange = "#FF8C00";

// The name serves twice: as the file's name in the test folder and, through its extension, as the
// choice of codec or tool.
struct KindFile {
    const char* name;
    enum { Picture, Video, Sound, Midi } group;
};

// Names must differ, since all files share one folder and the expected names are gathered in a
// set. A new video row also needs a branch in KindsVideoOptions, or it is made as an MPEG
// transport stream.
const KindFile kKindFiles[] = {
    { "Photo.png", KindFile::Picture },
    { "Photo.bmp", KindFile::Picture },
    { "Photo.tif", KindFile::Picture },
    { "Photo.tiff", KindFile::Picture },
    { "Photo.gif", KindFile::Picture },
    { "Photo.jpg", KindFile::Picture },
    { "Photo.jpeg", KindFile::Picture },
    { "Clip.mp4", KindFile::Video },
    { "Clip.mov", KindFile::Video },
    { "Clip.mkv", KindFile::Video },
    { "Clip.webm", KindFile::Video },
    { "Clip.avi", KindFile::Video },
    { "Clip.wmv", KindFile::Video },
    { "Clip.mpg", KindFile::Video },
    { "Clip.mpeg", KindFile::Video },
    { "Clip.ts", KindFile::Video },
    { "Tone.wav", KindFile::Sound },
    { "Tone.mp3", KindFile::Sound },
    { "Tone.ogg", KindFile::Sound },
    { "Tone.flac", KindFile::Sound },
    { "Tone.aiff", KindFile::Sound },
    { "Tone.wma", KindFile::Sound },
    { "Tune.mid", KindFile::Midi },
    { "Tune.midi", KindFile::Midi },
};

// The video codec and container options ffmpeg makes each clip with.
std::vector<std::string> KindsVideoOptions(const std::string& name)
{
    // The extension keeps its dot and its case, so "Clip.mp4" gives ".mp4", which the comparisons
    // below rely on.
    std::string const extension = fs::path(name).extension().string();
    // The pixel format is fixed because ffmpeg would otherwise choose one near the RGB colour
    // source, which fewer decoders read.
    if (extension == ".mp4" || extension == ".mkv")
        return { "-c:v", "libx264", "-pix_fmt", "yuv420p" };
    if (extension == ".mov")
        return { "-c:v", "mjpeg" };
    if (extension == ".webm")
        return { "-c:v", "libvpx", "-b:v", "1M" };
    if (extension == ".avi")
        return { "-c:v", "mpeg4" };
    if (extension == ".wmv")
        return { "-c:v", "wmv2" };
    // By the file ending alone ffmpeg would use the same container for .mpg and .mpeg; -f makes
    // them two different ones.
    if (extension == ".mpg")
        return { "-c:v", "mpeg2video", "-f", "vob" };
    if (extension == ".mpeg")
        return { "-c:v", "mpeg1video", "-f", "mpeg" };
    return { "-c:v", "mpeg2video", "-f", "mpegts" };
}

// A Standard MIDI File of one track holding one middle C of a quarter note.
void WriteKindsMidi(const fs::path& path)
{
    const unsigned char bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
        0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00 };
    // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A failed ASSERT leaves only this function, so the caller wraps the call in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void MakeKindFile(const fs::path& folder, const KindFile& kind)
{
    std::string const path = (folder / kind.name).string();
    std::string const extension = fs::path(kind.name).extension().string();
    switch (kind.group) {
    case KindFile::Picture:
        ASSERT_EQ(RunProgram({ "convert", "-size", "96x72", std::string("xc:") + kKindsOrange, path }), 0) << kind.name;
        break;
    case KindFile::Video: {
        std::vector<std::string> make { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            std::string("color=c=") + kKindsOrange + ":s=160x120:r=25:d=1" };
        // The codec options stand after the input and before the path, where ffmpeg applies them
        // to the output file.
        for (const std::string& option : KindsVideoOptions(kind.name))
            make.push_back(option);
        make.push_back(path);
        ASSERT_EQ(RunProgram(make), 0) << kind.name;
        break;
    }
    case KindFile::Sound:
        // ffmpeg encodes these three; .wav, .flac and .aiff fall to sox, which takes the format
        // from the path's ending.
        if (extension == ".mp3" || extension == ".ogg" || extension == ".wma") {
            std::string const codec = extension == ".mp3" ? "libmp3lame" : extension == ".ogg" ? "libvorbis" : "wmav2";
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                          "-c:a", codec, path }),
                0)
                << kind.name;
        } else {
            ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.5", "sine", "440" }),
                0)
                << kind.name;
        }
        break;
    case KindFile::Midi:
        WriteKindsMidi(path);
        break;
    }
}

// Draws the icon at the model's cell size. QIcon may return a smaller pixmap than asked for, so
// callers measure the image itself.
QImage KindsRowIcon(vistrel::FileListModel& model, const QModelIndex& row)
{
    return model.data(row, Qt::DecorationRole).value<QIcon>().pixmap(model.Cell()).toImage();
}

// The bounds leave room for lossy codecs and colour conversion around 255, 140, 0. White fails on
// blue, and pure red fails on green.
bool IsKindsOrange(const QColor& colour)
{
    return colour.red() > 220 && colour.green() > 110 && colour.green() < 170 && colour.blue() < 50;
}

TEST(FileManagerKinds, EveryKindTheProgramReadsIsListedWithItsPictureAndVideosPreview)
{
    ProgramHome home;
    fs::path const folder = home.Path() / "Media";
    fs::create_directories(folder);
    for (const KindFile& kind : kKindFiles)
        ASSERT_NO_FATAL_FAILURE(MakeKindFile(folder, kind));
    // This name is never added to the expected set, so listing it would fail the comparison.
    std::ofstream(folder / "notes.txt") << "not a media file";
    std::string const played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    WithFileListAt(folder, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        vistrel::FileListModel& model = list.Model();
        // Sets compare the names without depending on the order of the rows.
        std::set<std::string> listed, expected;
        for (int row = 0; row < model.rowCount(); ++row)
            listed.insert(model.Item(model.index(row, 0))->GetFileName());
        for (const KindFile& kind : kKindFiles)
            expected.insert(kind.name);
        EXPECT_EQ(listed, expected);

        // Thumbnails can still be pending once the rows exist, so icons read earlier might not be
        // the final ones.
        vistrel::testing::SettleUntil([&] { return model.PendingThumbnails() == 0; }, vistrel::testing::kStateDeadlineMs);
        QApplication::processEvents();
        // One sound and one MIDI file give the reference images; every other file of the group
        // must show exactly the same one.
        QImage const soundIcon = KindsRowIcon(model, model.IndexOfPath((folder / "Tone.mp3").string()));
        QImage const midiIcon = KindsRowIcon(model, model.IndexOfPath((folder / "Tune.mid").string()));
        for (const KindFile& kind : kKindFiles) {
            SCOPED_TRACE(kind.name);
            QModelIndex const row = model.IndexOfPath((folder / kind.name).string());
            // Inside the lambda a failed ASSERT returns only from the lambda, so the sound devices
            // are still reset below.
            ASSERT_TRUE(row.isValid());
            QImage const icon = KindsRowIcon(model, row);
            ASSERT_FALSE(icon.isNull());
            if (kind.group == KindFile::Picture || kind.group == KindFile::Video) {
                // The middle is tested because a picture of another shape than the cell may leave
                // margins at the edges.
                QColor const middle = icon.pixelColor(icon.width() / 2, icon.height() / 2);
                EXPECT_TRUE(IsKindsOrange(middle)) << "its thumbnail shows " << middle.name().toStdString();
            } else {
                EXPECT_EQ(icon, kind.group == KindFile::Sound ? soundIcon : midiIcon) << "the image of its group";
            }
        }
        // QPixmap::save does not create missing folders.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-kinds.png"));

        // A click on a video shows it in the monitor; a second click ends it.
        for (const KindFile& kind : kKindFiles) {
            if (kind.group != KindFile::Video)
                continue;
            SCOPED_TRACE(kind.name);
            QModelIndex const row = model.IndexOfPath((folder / kind.name).string());
            ClickRow(list.ActiveView(), row);
            // No events are processed after the click, so the preview must already exist when the
            // click returns.
            vistrel::MediaPreview* preview = vistrel::CurrentMediaPreview();
            ASSERT_NE(preview, nullptr);
            EXPECT_NE(preview->video, nullptr) << "its pictures show";
            // Ending the preview here also means the next clip starts with none, so its check
            // cannot be met by this one's.
            ClickRow(list.ActiveView(), row);
            QApplication::processEvents();
            EXPECT_EQ(vistrel::CurrentMediaPreview(), nullptr);
        }
    });
    vistrel::sound::SetSoundDevicesForTests({});
    ExpectNoMessages(requesters);
}

} // namespace
