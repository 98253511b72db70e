// The mixer window in the whole program: M opens it on the slideshow beside
// the main window, in the built-in skin, with one strip per track; M again
// hides it; where it was is kept in the program's ini file across runs; an
// undo that keeps the track count leaves the open mixer with a strip for
// every live track, drawn as before; the master's plug-in slot menu leaves
// the strips' texts drawn while it is open and after a plug-in is chosen;
// opening and closing the mixer on a slideshow loaded from its file leaves
// it unchanged, so closing it asks nothing; the mouse resting on a fader or
// an effect slot shows the control's tip.
#include "AudioEffects/plugins/PlugInSlotMenu.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "controls/kit/SctrlControl.h"
#include "controls/kit/SctrlTree.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolTip.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;
namespace fs = std::filesystem;

void PressKeyInFocus(vistrel::CMainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    QCoreApplication::processEvents();
    QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
    QTest::keyClick(keyboard, key, modifiers);
    QCoreApplication::processEvents();
}

int ShownStrips(vistrel::ProjektInfo* project)
{
    vistrel::MixerTree* tree = vistrel::MixerTreeOf(project);
    int shown = 0;
    if (tree)
        for (auto& [track, strip] : tree->strips)
            shown += (strip->group.state & vistrel::kSctrlStateVisible) ? 1 : 0;
    return shown;
}

// Chooses `path` in the File menu (the first tool button's menu).
void ChooseFromFileMenu(vistrel::CMainFrame& frame, const QStringList& path)
{
    SCOPED_TRACE(path.join(" > ").toStdString());
    const QRect button = frame.ToolBar()->ButtonScreenRect(0);
    QWidget* under = QApplication::widgetAt(button.center());
    ASSERT_NE(under, nullptr) << "nothing under the File button";
    vistrel::testing::PopupChooser chooser(path);
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(button.center()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

std::string IniValue(const fs::path& ini, const char* key)
{
    std::string out;
    vistrel::testing::RunProgram({ "crudini", "--get", ini.string(), "Factors", key }, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(MixerWindowProgram, MOpensTheMixerBelowTheMainWindowAndItComesBackWhereItWas)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    QPoint moved(96, 120);
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        const int tracks = project->trackCount;
        ASSERT_GE(tracks, 1);
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr) << "M opened no mixer";
        EXPECT_TRUE(mixer->isVisible());
        EXPECT_TRUE(mixer->windowFlags() & Qt::Tool);
        const int visible = std::min(8, tracks + tracks % 2);
        EXPECT_EQ(mixer->size(), QSize(visible / 2 * 132 + 107, 435)) << tracks << " tracks";
        EXPECT_EQ(ShownStrips(project), std::min(tracks, 8));
        const QRect main = frame.frameGeometry();
        EXPECT_EQ(mixer->frameGeometry().top(), main.y() + main.height() - 434);
        EXPECT_EQ(mixer->frameGeometry().left(), 0);
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        mixer->grab().save(QString::fromStdString(fs::path(std::string(VISTREL_SCREENSHOT_DIR) + "/mixer_window.png").string()));

        PressKeyInFocus(frame, Qt::Key_M);
        EXPECT_EQ(vistrel::TheMixerWindow(), nullptr) << "M again hides the mixer";
        PressKeyInFocus(frame, Qt::Key_M);
        mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        // Keys the mixer does not use work as in the main window: M there
        // closes it too.
        QTest::keyClick(mixer, Qt::Key_M);
        QCoreApplication::processEvents();
        EXPECT_EQ(vistrel::TheMixerWindow(), nullptr) << "M in the mixer reaches the main window";
        PressKeyInFocus(frame, Qt::Key_M);
        mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        mixer->move(moved);
        QCoreApplication::processEvents();
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    const fs::path ini = vistrel::ProgramIniPath();
    EXPECT_EQ(IniValue(ini, "SmallMixerWindowLeft"), std::to_string(moved.x()));
    EXPECT_EQ(IniValue(ini, "SmallMixerWindowTop"), std::to_string(moved.y()));

    const int again = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->frameGeometry().topLeft(), moved) << "the mixer opens where it was";
        if (vistrel::ProjektInfo* project = vistrel::GetActiveProjekt())
            project->changeCounter = 0;
    });
    EXPECT_EQ(again, 0);
}

TEST(MixerWindowProgram, AnUndoThatKeepsTheTrackCountLeavesTheStripsOnTheLiveTracks)
{
    ProgramHome home;
    fs::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Beat.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1",
                  "sine", "440", "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        const QImage before = mixer->grab().toImage();
        const int tracks = project->trackCount;
        const int32_t copies = project->undoCount;

        // A sound dropped on the slideshow takes an undo copy; Ctrl+Z takes
        // it away again, on as many tracks as before.
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { wave }));
        QCoreApplication::processEvents();
        ASSERT_GT(project->undoCount, copies) << "the drop took no undo copy";
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(project->trackCount, tracks);

        ASSERT_EQ(vistrel::TheMixerWindow(), mixer) << "the mixer stays open";
        EXPECT_TRUE(mixer->isVisible());
        vistrel::MixerTree* tree = vistrel::MixerTreeOf(project);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->strips.size(), size_t(tracks));
        for (int32_t t = 0; t < tracks; ++t) {
            vistrel::SampleInfo* track = vistrel::TrackAt(project, t);
            vistrel::MixerStrip* strip = vistrel::MixerStripOf(project, track);
            ASSERT_NE(strip, nullptr) << "no strip for track " << t + 1;
            EXPECT_FALSE(vistrel::SctrlChildren(&strip->group).empty()) << "strip " << t + 1 << " has no controls";
        }
        EXPECT_EQ(ShownStrips(project), std::min(tracks, 8));
        const QImage after = mixer->grab().toImage();
        EXPECT_EQ(after, before) << "the strips are drawn as before the change";
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        after.save(QString::fromStdString(fs::path(std::string(VISTREL_SCREENSHOT_DIR) + "/mixer_after_undo.png").string()));
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

/// The pixels of `image` inside `rect` that are brighter than the strips'
/// surfaces: the light texts (slot names, read-outs, track numbers).
int LightPixels(const QImage& image, const QRect& rect)
{
    int light = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            light += qGray(image.pixel(x, y)) > 150 ? 1 : 0;
    return light;
}

TEST(MixerWindowProgram, TheMasterSlotMenuLeavesTheMixersTextsDrawn)
{
    ProgramHome home;
    vistrel::testing::Lv2TestFolder folder;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        QCoreApplication::processEvents();
        const QImage before = mixer->grab().toImage();
        vistrel::MixerTree* tree = vistrel::MixerTreeOf(project);
        ASSERT_NE(tree, nullptr);
        vistrel::SctrlControl* slot = vistrel::SctrlFind(&tree->master, 311, -1, 0);
        ASSERT_NE(slot, nullptr);
        const QRect slotRect(slot->left, slot->top, slot->width, slot->height);

        // The menu shows; the mixer is drawn while it is open; the
        // amplifier is taken.
        QImage whileOpen;
        bool shown = false;
        int ticks = 0;
        QMenu* opened = nullptr; // the menu whose sub-menu was opened
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || menu == opened) {
                if (++ticks > 2000)
                    timer.stop();
                return;
            }
            shown = true;
            // The menu has registered the plug-ins on the LV2 path.
            int number = -1;
            EXPECT_EQ(vistrel::FindRegisteredPlugIn(vistrel::PlugInClsidOfUri(vistrel::testing::kAmpUri), number), 0);
            const uint32_t amplifier = 34600u + uint32_t(number);
            if (!opened) {
                mixer->repaint();
                whileOpen = mixer->grab().toImage();
            }
            for (QAction* a : menu->actions()) {
                if (vistrel::SlotMenuCommandOf(a) == amplifier) {
                    timer.stop();
                    menu->setActiveAction(a);
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(menu, &enter);
                    return;
                }
            }
            // The plug-ins stand in sub-menus of their classes: the one
            // holding the amplifier opens with Right.
            for (QAction* a : menu->actions()) {
                if (QMenu* sub = a->menu()) {
                    for (QAction* b : sub->actions())
                        if (vistrel::SlotMenuCommandOf(b) == amplifier) {
                            opened = menu;
                            menu->setActiveAction(a);
                            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                            QApplication::sendEvent(menu, &right);
                            return;
                        }
                }
            }
            timer.stop();
            ADD_FAILURE() << "no amplifier in the slot menu";
            menu->close();
        });
        timer.start();
        QTest::mouseClick(mixer, Qt::RightButton, Qt::NoModifier, slotRect.center());
        ASSERT_TRUE(shown) << "no slot menu showed";
        QCoreApplication::processEvents();
        ASSERT_NE(std::string(slot->caption), "No Effect") << "the amplifier is not in the slot";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != mixer && w != &frame && w->isWindow())
                w->close();
        QCoreApplication::processEvents();
        mixer->repaint();
        const QImage after = mixer->grab().toImage();
        fs::create_directories(VISTREL_SCREENSHOT_DIR);
        whileOpen.save(QString::fromStdString(fs::path(std::string(VISTREL_SCREENSHOT_DIR) + "/mixer_slot_menu_open.png").string()));
        after.save(QString::fromStdString(fs::path(std::string(VISTREL_SCREENSHOT_DIR) + "/mixer_after_slot_menu.png").string()));

        // Everything but the master's slot button looks as before: the
        // texts of every strip are still there.
        const QRect strips(0, 0, before.width(), before.height());
        const int light = LightPixels(before, strips) - LightPixels(before, slotRect);
        ASSERT_GT(light, 100) << "the mixer shows no texts to begin with";
        EXPECT_EQ(LightPixels(whileOpen, strips) - LightPixels(whileOpen, slotRect), light)
            << "texts went missing while the menu was open";
        EXPECT_EQ(LightPixels(after, strips) - LightPixels(after, slotRect), light)
            << "texts went missing after the choice";
        EXPECT_NE(after.copy(slotRect), before.copy(slotRect)) << "the slot still shows no plug-in";
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

// The mouse comes to rest at `at` of the mixer: the pointer is there and
// the window hears of the move (offscreen Qt moves no real pointer).
void MouseTo(QWidget* mixer, QPoint at)
{
    QCursor::setPos(mixer->mapToGlobal(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(mixer->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(mixer, &move);
}

// The visible tip window showing a text, or null.
vistrel::CToolTip* ShownTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tip = dynamic_cast<vistrel::CToolTip*>(w); tip && tip->isVisible())
            return tip;
    return nullptr;
}

// The mouse rests on a control of the open mixer: after the tip delay the
// tip window shows the control's text below and right of the mouse: the
// first strip's volume fader its read-out at unity ("0.0" dB), its empty
// effect slot "No Effect". Off the mixer the tip goes; a press pops it.
TEST(MixerWindowProgram, TheMouseOnAFaderOrASlotShowsItsTip)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        QCoreApplication::processEvents();
        vistrel::MixerStrip* strip = vistrel::MixerStripOf(project, vistrel::TrackAt(project, 0));
        ASSERT_NE(strip, nullptr);
        struct Case {
            const char* what;
            int32_t paramId;
            const char* tip;
        } const cases[] = {
            { "volume fader", 200, "0.0" },
            { "effect slot", 303, "No Effect" },
        };
        const QPoint away = frame.mapToGlobal(QPoint(5, frame.height() - 5));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            vistrel::SctrlControl* control = vistrel::SctrlFind(&strip->group, c.paramId, 0, 0);
            ASSERT_NE(control, nullptr);
            const QPoint at(control->left + control->width / 2, control->top + control->height / 2);
            const QPoint screen = mixer->mapToGlobal(at);
            MouseTo(mixer, at);
            QTest::qWait(vistrel::CToolTip::kDelayMs + 300);
            vistrel::CToolTip* tip = ShownTip();
            ASSERT_NE(tip, nullptr) << "no tip shows";
            EXPECT_EQ(tip->Text().toStdString(), c.tip);
            // Below and right of the mouse.
            EXPECT_EQ(tip->pos(), screen + QPoint(2, 18));
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            tip->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/mixer_tip_" + QString::number(c.paramId) + ".png");

            // Off the mixer the tip goes at the next tick.
            QCursor::setPos(away);
            QTest::qWait(vistrel::CToolTip::kDelayMs + 300);
            EXPECT_EQ(ShownTip(), nullptr);
        }
        // A press on a control takes its tip away.
        vistrel::SctrlControl* fader = vistrel::SctrlFind(&strip->group, 200, 0, 0);
        const QPoint at(fader->left + fader->width / 2, fader->top + fader->height / 2);
        MouseTo(mixer, at);
        QTest::qWait(vistrel::CToolTip::kDelayMs + 300);
        ASSERT_NE(ShownTip(), nullptr);
        QTest::mousePress(mixer, Qt::RightButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        EXPECT_EQ(ShownTip(), nullptr);
        QTest::mouseRelease(mixer, Qt::RightButton, Qt::NoModifier, at);
        project->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

// A slideshow of a photo and a piece of music, saved, removed and loaded
// again with Ctrl+O: M opens the mixer on it and M closes it. Nothing was
// changed, so the slideshow counts as unchanged and Remove slideshow asks
// nothing.
TEST(MixerWindowProgram, OpeningAndClosingTheMixerLeavesALoadedSlideshowUnchanged)
{
    ProgramHome home;
    const fs::path folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    const std::string photo = (folder / "Beach.jpg").string();
    const std::string music = (folder / "Waves.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", photo }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", music, "synth", "4",
                  "sine", "220", "vol", "0.3" }),
        0);
    const std::string dsq = (folder / "Holiday.dsq").string();
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { photo }));
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { music }));
        QCoreApplication::processEvents();
        requesters.QueueFileDialogAnswer({ true, { dsq }, 0 });
        ChooseFromFileMenu(frame, { "Save slideshow as..." });
        ASSERT_TRUE(fs::exists(dsq));
        ASSERT_EQ(project->changeCounter, 0) << "saved";
        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        QCoreApplication::processEvents();

        requesters.QueueFileDialogAnswer({ true, { dsq }, 0 });
        PressKeyInFocus(frame, Qt::Key_O, Qt::ControlModifier);
        vistrel::ProjektInfo* loaded = vistrel::GetActiveProjekt();
        ASSERT_NE(loaded, nullptr) << "Ctrl+O loaded nothing";
        EXPECT_EQ(loaded->changeCounter, 0) << "changed by loading";
        const size_t shownBefore = requesters.Shown().size();

        PressKeyInFocus(frame, Qt::Key_M);
        ASSERT_NE(vistrel::TheMixerWindow(), nullptr) << "M opened no mixer";
        EXPECT_EQ(loaded->changeCounter, 0) << "changed by opening the mixer";
        PressKeyInFocus(frame, Qt::Key_M);
        ASSERT_EQ(vistrel::TheMixerWindow(), nullptr) << "M closed no mixer";
        EXPECT_EQ(loaded->changeCounter, 0) << "changed by closing the mixer";

        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        QCoreApplication::processEvents();
        for (size_t i = shownBefore; i < requesters.Shown().size(); ++i)
            ADD_FAILURE() << "asked: " << requesters.Shown()[i].text;
        if (vistrel::ProjektInfo* left = vistrel::GetActiveProjekt())
            left->changeCounter = 0;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
