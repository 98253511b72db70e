// The jukebox export in the whole program: a slideshow with three sounds
// dropped on it, exported through the document's command 33584, writes one wave
// file per track and the jukebox table, which a RIFF walk in Python reads as
// the jukebox program expects it: 61868 bytes, MAKE / PROJ / LIST STUP with
// 24 split groups, the setup numbers and texts.

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

constexpr uint32_t kJukeboxExport = 33584;

using vistrel::testing::Settle;

// Walks the table and prints what a reader of it sees: the chunk layout in
// short, then per split its flag, key note, name, WAVI word 64 and FMFI
// path, and the texts of STFI.
const char* const kRiffWalk = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
print('bytes', len(data))
def chunks(body):
    at = 0
    while at < len(body):
        cid, size = body[at:at+4].decode(), struct.unpack('<I', body[at+4:at+8])[0]
        yield cid, body[at+8:at+8+size]
        at += 8 + size + (size & 1)
form = data[8:12].decode()
top = list(chunks(data[12:8+struct.unpack('<I', data[4:8])[0]]))
print(form, ' '.join(c for c, _ in top))
proj = top[0][1]
print('PROJ', len(proj), struct.unpack('<I', proj)[0])
lst = top[1][1]
print('LIST', lst[:4].decode())
inner = list(chunks(lst[4:]))
groups = [inner[i:i+4] for i in range(0, 96, 4)]
print('groups', len(groups), set(tuple((c, len(b)) for c, b in g) for g in groups))
print(' '.join('%s %d' % (c, len(b)) for c, b in inner[96:]))
for k, g in enumerate(groups):
    splt, wavi, fmfi = g[0][1], g[2][1], g[3][1]
    name = splt[184:204].split(b'\0')[0].decode()
    print(k, struct.unpack('<i', splt[0:4])[0], struct.unpack('<i', splt[32:36])[0], name,
          struct.unpack('<i', wavi[64:68])[0], fmfi[1008:1268].split(b'\0')[0].decode())
stfi = inner[97][1]
print(repr(stfi[584:848].split(b'\0')[0].decode()), repr(stfi[848:].split(b'\0')[0].decode()))
)PY";

TEST(JukeboxTableProgram, TheExportWritesTheTableTheJukeboxReads)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::vector<std::string> waves;
    for (const char* tone : { "300", "500", "700" }) {
        waves.push_back((home.Path() / "Music" / (std::string("Tone") + tone + ".wav")).string());
        ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", waves.back(), "synth", "0.5",
                      "sine", tone, "vol", "0.3" }),
            0);
    }
    std::filesystem::create_directories(home.Path() / "Export");
    std::string const base = (home.Path() / "Export" / "Show").string();
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { base + ".wav" } });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        for (const std::string& wave : waves) {
            ASSERT_TRUE(DropFiles(*view, { wave }));
            Settle();
        }
        EXPECT_TRUE(RouteMainCommand(frame, kJukeboxExport, 0));
        Settle();
        project->changeCounter = 0;
    });
    ASSERT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != "Export slideshow...")
            ADD_FAILURE() << "shown: " << shown.text;

    std::string const table = base + ".lrt";
    ASSERT_TRUE(std::filesystem::exists(table));
    EXPECT_EQ(std::filesystem::file_size(table), 61868u);
    std::string walk;
    ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c", kRiffWalk, table }, &walk), 0) << walk;

    // The expected walk: every track that holds a sound has its wave file,
    // named in its split.
    std::string want = "bytes 61868\nMAKE PROJ LIST\nPROJ 4 0\nLIST STUP\n"
                       "groups 24 {(('SPLT', 632), ('AVII', 508), ('WAVI', 76), ('FMFI', 1272))}\n"
                       "STNF 64 STFI 1272\n";
    int files = 0;
    for (int k = 0; k < 24; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d.wav", k);
        std::string const wave = base + number;
        bool const written = std::filesystem::exists(wave);
        files += written ? 1 : 0;
        int const note = k < 8 ? 36 + k : k < 16 ? 64 + k : k == 16 ? 47 : k == 17 ? 83 : k == 20 ? 44 : 60;
        std::string const name = k == 16 ? "Video 1" : k == 17 ? "Video 2" : k == 20 ? "AudioTrack"
                                                                                     : "Sample " + std::to_string(k + 1);
        int const slot = k == 20 ? 8 : k % 16;
        want += std::to_string(k) + " " + (written ? "1" : "0") + " " + std::to_string(note) + " " + name + " "
            + std::to_string(slot) + " " + (written ? wave : "") + "\n";
    }
    want += "'Song was made with Cantrel' 'Cantrel Song'\n";
    EXPECT_EQ(walk, want);
    EXPECT_GE(files, 1);
}

} // namespace
