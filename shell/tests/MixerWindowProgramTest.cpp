// The mixer window in the whole program: M opens it on the slideshow beside
// the main window, in the built-in skin, with one strip per track; M again
// hides it; where it was is kept in the program's ini file across runs; an
// undo that keeps the track count leaves the open mixer with a strip for
// every live track, drawn as before; the master's plug-in slot menu leaves
// the strips' texts drawn while it is open and after a plug-in is chosen;
// opening and closing the mixer on a slideshow loaded from its file leaves
// it unchanged, so closing it asks nothing; the mouse resting on a fader or
// an effect slot shows the control's tip; a slideshow balanced in the mixer
// (an aux send to the reverb, plug-ins on a track and on the master, mute
// and solo) sounds the same after a save and a reload, and in a fresh
// program that opens its file.
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInSlotMenu.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/MixSettings.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "controls/kit/SctrlControl.h"
#include "controls/kit/SctrlTree.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/Projects.h"
#include "engine/samples/Tracks.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolTip.h"
#include "platform/tests/FileText.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
        {
            // Where it opens: over the main window's lower left.
            QImage over = frame.grab().toImage();
            QPainter painter(&over);
            painter.drawPixmap(mixer->geometry().topLeft() - frame.geometry().topLeft(), mixer->grab());
            painter.end();
            over.save(QString(VISTREL_SCREENSHOT_DIR) + "/mixer_over_main_window.png");
        }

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

// Right-clicks `slot` of the open mixer and takes the plug-in `uri` from the
// slot menu that shows, as the keys do: in the menu, or in the sub-menu of
// its class opened with Right. `whileOpen` runs once when the menu first
// shows. False when no menu showed or it offered no such plug-in.
bool ChoosePlugInFromSlotMenu(vistrel::MixerWindow* mixer, vistrel::SctrlControl* slot, const char* uri,
    const std::function<void()>& whileOpen = {})
{
    bool shown = false, taken = false;
    QDeadlineTimer const showing(vistrel::testing::kStateDeadlineMs);
    QMenu* opened = nullptr; // the menu whose sub-menu was opened
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == opened) {
            if (showing.hasExpired())
                timer.stop();
            return;
        }
        // The menu has registered the plug-ins on the LV2 path.
        int number = -1;
        EXPECT_EQ(vistrel::FindRegisteredPlugIn(vistrel::PlugInClsidOfUri(uri), number), 0) << uri;
        const uint32_t command = 34600u + uint32_t(number);
        if (!shown && whileOpen)
            whileOpen();
        shown = true;
        for (QAction* a : menu->actions()) {
            if (vistrel::SlotMenuCommandOf(a) == command) {
                timer.stop();
                taken = true;
                menu->setActiveAction(a);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
                return;
            }
        }
        for (QAction* a : menu->actions()) {
            if (QMenu* sub = a->menu()) {
                for (QAction* b : sub->actions())
                    if (vistrel::SlotMenuCommandOf(b) == command) {
                        opened = menu;
                        menu->setActiveAction(a);
                        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                        QApplication::sendEvent(menu, &right);
                        return;
                    }
            }
        }
        timer.stop();
        menu->close();
    });
    timer.start();
    const QRect rect(slot->left, slot->top, slot->width, slot->height);
    QTest::mouseClick(mixer, Qt::RightButton, Qt::NoModifier, rect.center());
    timer.stop();
    EXPECT_TRUE(shown) << "no slot menu showed";
    EXPECT_TRUE(taken) << uri << " is not in the slot menu";
    return shown && taken;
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
        ASSERT_TRUE(ChoosePlugInFromSlotMenu(mixer, slot, vistrel::testing::kAmpUri, [&] {
            mixer->repaint();
            whileOpen = mixer->grab().toImage();
        }));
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

// The height `menu` takes in one column: its entries one under the other
// between its top and bottom margins (a screen lower than that would put
// them in columns).
int OneColumnHeight(QMenu* menu)
{
    int height = 0;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions)
        height += menu->actionGeometry(a).height();
    return actions.isEmpty() ? 0 : height + 2 * menu->actionGeometry(actions.first()).top();
}

// With the plug-ins of the common packages installed (some 400, of 30 and
// more classes and many of none), the master's slot menu holds "No Effect",
// the class sub-menus and "Other", and fits a screen 768 pixels high in
// one column. The Fast Lookahead Limiter chosen there opens its editor as
// the active window beside the mixer (over neither the mixer nor the main
// window's tool buttons); Escape closes it. A right click on the slot opens
// it again, active, where it was.
TEST(MixerWindowProgram, TheMasterSlotMenuFitsTheScreenAndThePlugInEditorOpensBesideTheMixer)
{
    constexpr const char* kLimiterUri = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";
    ProgramHome home;
    std::vector<fs::path> bundles = vistrel::testing::Lv2TestFolder::BundlesOfPackages(
        { "swh-lv2", "x42-plugins", "calf-plugins", "lsp-plugins-lv2", "lv2-dev" });
    vistrel::testing::Lv2TestFolder folder(bundles);
    // The limiter never frees a block it allocates (the leak checker knows
    // it by its library, which stays loaded for that).
    if (void* limiter = dlopen("/usr/lib/lv2/fast_lookahead_limiter-swh.lv2/plugin-linux.so", RTLD_LAZY | RTLD_NODELETE))
        dlclose(limiter);
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::testing::NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        QCoreApplication::processEvents();
        vistrel::MixerTree* tree = vistrel::MixerTreeOf(project);
        ASSERT_NE(tree, nullptr);
        vistrel::SctrlControl* slot = vistrel::SctrlFind(&tree->master, 311, -1, 0);
        ASSERT_NE(slot, nullptr);

        int height = 0, plugInsInMain = 0, subMenus = 0;
        bool other = false;
        ASSERT_TRUE(ChoosePlugInFromSlotMenu(mixer, slot, kLimiterUri, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            height = OneColumnHeight(menu);
            for (QAction* a : menu->actions()) {
                subMenus += a->menu() ? 1 : 0;
                other = other || (a->menu() && a->text() == "Other");
                plugInsInMain += vistrel::SlotMenuCommandOf(a) > vistrel::kSlotMenuNoEffect ? 1 : 0;
            }
        }));
        EXPECT_GE(subMenus, 20) << "the plug-ins' classes";
        EXPECT_TRUE(other) << "no \"Other\" for the plug-ins of no class";
        EXPECT_EQ(plugInsInMain, 0) << "plug-ins stand in the menu itself";
        EXPECT_GT(height, 200);
        EXPECT_LE(height, 768) << "the menu does not fit a screen 768 pixels high";

        // The editor: active, beside the mixer, off the tool buttons.
        QCoreApplication::processEvents();
        QWidget* editor = QApplication::activeWindow();
        ASSERT_NE(editor, nullptr) << "no window is active";
        EXPECT_EQ(editor->windowTitle(), "Fast Lookahead limiter") << "the editor is not the active window";
        EXPECT_EQ(editor->parentWidget(), mixer) << "the editor belongs to the mixer";
        const QRect placed = editor->frameGeometry();
        auto described = [](const QRect& r) {
            return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+"
                + std::to_string(r.y());
        };
        EXPECT_FALSE(placed.intersects(mixer->frameGeometry()))
            << "the editor " << described(placed) << " lies over the mixer " << described(mixer->frameGeometry());
        EXPECT_TRUE(editor->screen()->availableGeometry().contains(placed))
            << "the editor " << described(placed) << " leaves the screen "
            << described(editor->screen()->availableGeometry());
        EXPECT_TRUE(placed.adjusted(-9, -9, 9, 9).intersects(mixer->frameGeometry()))
            << "the editor " << described(placed) << " is not beside the mixer " << described(mixer->frameGeometry());
        QWidget* bar = frame.ToolBar()->Window();
        ASSERT_NE(bar, nullptr);
        const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_FALSE(placed.intersects(barRect)) << "the editor " << described(placed) << " covers the tool bar "
                                                 << described(barRect);
        for (int i = 0; i < frame.ToolBar()->ButtonCount(); ++i) {
            const QRect button = frame.ToolBar()->ButtonScreenRect(i);
            EXPECT_FALSE(!button.isEmpty() && placed.intersects(button)) << "the editor covers tool button " << i;
        }
        const QPointer<QWidget> opened = editor;
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->window(), editor) << "the editor has not the keyboard";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened.isNull() || !opened->isVisible()) << "Escape left the editor open";

        // A right click on the slot opens it again, active, where it was.
        const QRect slotRect(slot->left, slot->top, slot->width, slot->height);
        QTest::mouseClick(mixer, Qt::RightButton, Qt::NoModifier, slotRect.center());
        QCoreApplication::processEvents();
        QWidget* again = QApplication::activeWindow();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->windowTitle(), "Fast Lookahead limiter");
        EXPECT_EQ(again->frameGeometry(), placed);
        again->close();
        QCoreApplication::processEvents();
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
            EXPECT_TRUE(QTest::qWaitFor([] { return ShownTip() != nullptr; }, vistrel::testing::kStateDeadlineMs));
            vistrel::CToolTip* tip = ShownTip();
            ASSERT_NE(tip, nullptr) << "no tip shows";
            EXPECT_EQ(tip->Text().toStdString(), c.tip);
            // Below and right of the mouse.
            EXPECT_EQ(tip->pos(), screen + QPoint(2, 18));
            fs::create_directories(VISTREL_SCREENSHOT_DIR);
            tip->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/mixer_tip_" + QString::number(c.paramId) + ".png");

            // Off the mixer the tip goes at the next tick.
            QCursor::setPos(away);
            EXPECT_TRUE(QTest::qWaitFor([] { return ShownTip() == nullptr; }, vistrel::testing::kStateDeadlineMs))
                << "the tip stays";
        }
        // A press on a control takes its tip away.
        vistrel::SctrlControl* fader = vistrel::SctrlFind(&strip->group, 200, 0, 0);
        const QPoint at(fader->left + fader->width / 2, fader->top + fader->height / 2);
        MouseTo(mixer, at);
        EXPECT_TRUE(QTest::qWaitFor([] { return ShownTip() != nullptr; }, vistrel::testing::kStateDeadlineMs));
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

// A slideshow balanced in the mixer keeps its sound through a save: a photo
// and three tones on tracks of their own; in the mixer the first tone's
// track sends to aux bus 1 (the built-in reverb) and to aux bus 2 (the
// amplifier at +4 dB), the sends typed into their edit boxes, holds the
// amplifier at -6 dB and is soloed; the second tone's track is muted; the
// master holds the amplifier at -3 dB. The film exported before the save,
// the one exported after Remove slideshow and Ctrl+O, the one a fresh
// process of this program exports from the file, and the one exported from
// the same slideshow as a version that kept no master switches in the file
// wrote it carry the same sound sample for sample; before the save the
// reverb rings on after the tones and the muted and silenced tones are not
// heard.

constexpr const char* kReopenCaseVariable = "VISTREL_MIXER_REOPEN_CASE"; ///< "<slideshow>|<film>"
constexpr int kReopenRate = 44100;

// The sound of a film as ffmpeg decodes it: 16-bit stereo samples.
std::vector<int16_t> FilmSound(const std::string& film)
{
    std::string raw;
    EXPECT_EQ(vistrel::testing::RunProgram(
                  { "ffmpeg", "-v", "error", "-i", film, "-map", "0:a:0", "-f", "s16le", "-ac", "2", "-" }, &raw),
        0)
        << film;
    std::vector<int16_t> sound(raw.size() / 2);
    if (!sound.empty())
        std::memcpy(sound.data(), raw.data(), sound.size() * 2);
    return sound;
}

// The RMS level in dBFS of the samples from `from` to `to` seconds.
double FilmLevelDb(const std::vector<int16_t>& sound, double from, double to)
{
    const size_t a = std::min(sound.size(), size_t(from * kReopenRate) * 2);
    const size_t b = std::min(sound.size(), size_t(to * kReopenRate) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(sound[i]) * double(sound[i]);
    return b > a && sum > 0 ? 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0)) : -200.0;
}

// The level in dBFS of the left channel's `hz` component from `from` to
// `to` seconds (Goertzel).
double ToneDb(const std::vector<int16_t>& sound, double hz, double from, double to)
{
    const size_t a = size_t(from * kReopenRate), b = std::min(sound.size() / 2, size_t(to * kReopenRate));
    const double w = 2 * M_PI * hz / kReopenRate;
    double s1 = 0, s2 = 0;
    for (size_t i = a; i < b; ++i) {
        const double s0 = sound[2 * i] / 32768.0 + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    const double amplitude = b > a ? 2 * std::sqrt(std::max(power, 0.0)) / double(b - a) : 0;
    return amplitude > 0 ? 20 * std::log10(amplitude) : -200.0;
}

// Exports the slideshow to `film` with the AVI command, 320 x 240.
void ExportAviFilm(vistrel::ProjektInfo* project, ui::ScriptedRequesters& requesters, const std::string& film)
{
    requesters.QueueFileDialogAnswer({ true, { film }, 0 });
    int asked = 0;
    vistrel::testing::DialogRunnerScope runner(
        [&](QDialog& shown) { return vistrel::testing::AnswerAviSettings(shown, asked); });
    vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->OnCmdMsg(vistrel::testing::kExportAvi, 0));
    EXPECT_EQ(asked, 1) << "the export asked for its settings";
    ASSERT_TRUE(fs::exists(film)) << film;
}

// Ctrl+O with `slideshow` chosen in the file dialog: the slideshow loaded.
vistrel::ProjektInfo* OpenWithCtrlO(vistrel::CMainFrame& frame, ui::ScriptedRequesters& requesters,
    const std::string& slideshow)
{
    requesters.QueueFileDialogAnswer({ true, { slideshow }, 0 });
    PressKeyInFocus(frame, Qt::Key_O, Qt::ControlModifier);
    vistrel::ProjektInfo* loaded = vistrel::GetActiveProjekt();
    EXPECT_NE(loaded, nullptr) << "Ctrl+O loaded nothing";
    return loaded;
}

// Copies a slideshow file (argument 1) to argument 2 with the master's
// switch words of its project record (offset 500, 36 bytes) zero, as the
// versions that did not keep them wrote them.
constexpr const char* kWithoutMasterSwitches = R"(
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
assert data[0:4] == b'RIFF' and data[8:12] == b'PRDL'
at = 12
while at + 8 <= len(data):
    size = struct.unpack('<I', data[at + 4:at + 8])[0]
    if data[at:at + 4] == b'PROI':
        data[at + 8 + 500:at + 8 + 536] = bytes(36)
        open(sys.argv[2], 'wb').write(data)
        sys.exit(0)
    at += 8 + size + (size & 1)
sys.exit(1)
)";

// M opens the mixer on the loaded slideshow (after its export, which does
// not wait for the mixer): it shows the amplifier in the master's slot and
// in aux bus 2's, and the reverb on aux bus 1, all on.
void LookAtTheMixer(vistrel::CMainFrame& frame, vistrel::ProjektInfo* loaded)
{
    if (!vistrel::TheMixerWindow())
        PressKeyInFocus(frame, Qt::Key_M);
    ASSERT_NE(vistrel::TheMixerWindow(), nullptr);
    QCoreApplication::processEvents();
    vistrel::MixerTree* tree = vistrel::MixerTreeOf(loaded);
    ASSERT_NE(tree, nullptr);
    for (auto [id, sub, caption] : { std::tuple { 311, 0, "Simple am" }, std::tuple { 316, 0, "Reverb" },
             std::tuple { 316, 1, "Simple am" } }) {
        vistrel::SctrlButton* button = vistrel::SctrlAsButton(vistrel::SctrlFind(&tree->master, id, -1, sub));
        ASSERT_NE(button, nullptr);
        EXPECT_NE(std::string(button->caption).find(caption), std::string::npos) << button->caption;
        EXPECT_EQ(button->buttonState, 1) << caption;
    }
}

// The fresh process: opens the slideshow and exports it.
void ExportTheSavedSlideshowInAFreshProgram()
{
    const std::string given = std::getenv(kReopenCaseVariable);
    const std::string slideshow = given.substr(0, given.find('|'));
    const std::string film = given.substr(given.find('|') + 1);
    ProgramHome home;
    vistrel::testing::Lv2TestFolder folder;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::testing::NothingToSave const unchanged;
        vistrel::ProjektInfo* loaded = OpenWithCtrlO(frame, requesters, slideshow);
        ASSERT_NE(loaded, nullptr);
        ExportAviFilm(loaded, requesters, film);
        LookAtTheMixer(frame, loaded);
    });
    EXPECT_EQ(code, 0);
}

// A test case only in the process the test below starts.
class MixerReopenChildRun : public ::testing::Test {
    void TestBody() override { ExportTheSavedSlideshowInAFreshProgram(); }
};
const bool kMixerReopenChildRunRegistered = [] {
    if (!std::getenv(kReopenCaseVariable))
        return false;
    ::testing::RegisterTest("MixerReopenChild", "ExportsTheSavedSlideshow", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new MixerReopenChildRun; });
    return true;
}();

// Runs the fresh process and waits for it (at most five minutes); its
// standard error goes to `errors`. Its exit status, -1 when it was killed.
int RunFreshProgram(const std::string& slideshow, const std::string& film, const fs::path& errors)
{
    return vistrel::testing::RunChildCase(
        "MixerReopenChild.*", { { kReopenCaseVariable, slideshow + "|" + film } }, errors, std::chrono::minutes(5));
}

// Sets the gain of the amplifier in `graph` (its only plug-in).
void SetAmplifierGain(void* graph, float db)
{
    auto* g = static_cast<vistrel::FilterGraph*>(graph);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->nodes.size(), 1u);
    vistrel::PInNode* node = g->nodes[0].get();
    const std::vector<vistrel::PlugInControlPort>& controls = node->Instance()->Controls();
    bool set = false;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].symbol == "gain") {
            node->SetControlValue(i, db);
            set = true;
        }
    EXPECT_TRUE(set) << "the amplifier has no gain";
}

// A double click on the read-out of the knob or fader `c` opens its edit box.
void OpenMixerEdit(vistrel::MixerWindow* mixer, vistrel::SctrlControl* c)
{
    vistrel::SctrlFader* f = vistrel::SctrlAsFader(c);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->boxFlags & vistrel::kSctrlBoxShown) << "the control shows no read-out";
    QTest::mouseDClick(
        mixer, Qt::LeftButton, Qt::NoModifier, QRect(f->left + f->boxX, f->top + f->boxY, f->boxWidth, f->boxHeight).center());
}

// Types `text` into the open edit box and presses Return.
void TypeIntoMixerEdit(vistrel::MixerWindow* mixer, const char* text)
{
    auto* edit = mixer->findChild<QLineEdit*>("MixerEdit");
    ASSERT_NE(edit, nullptr) << "no edit box";
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A click on a mixer control, as the user gives it.
void ClickMixerControl(vistrel::MixerWindow* mixer, vistrel::SctrlControl* c)
{
    ASSERT_NE(c, nullptr);
    QTest::mouseClick(mixer, Qt::LeftButton, Qt::NoModifier, QRect(c->left, c->top, c->width, c->height).center());
    QCoreApplication::processEvents();
}

TEST(MixerWindowProgram, AReopenedSlideshowSoundsAsItDidBeforeTheSave)
{
    ProgramHome home;
    vistrel::testing::Lv2TestFolder folder;
    const fs::path media = home.Path() / "Concert";
    fs::create_directories(media);
    const std::string photo = (media / "Stage.jpg").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:red-black", photo }), 0);
    struct Tone {
        const char* name;
        int hz;
        std::string path;
    };
    Tone tones[] = { { "Lead.wav", 440, {} }, { "Muted.wav", 2500, {} }, { "Silenced.wav", 5000, {} } };
    for (Tone& tone : tones) {
        tone.path = (media / tone.name).string();
        ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.path,
                      "synth", "1.5", "sine", std::to_string(tone.hz), "vol", "0.5" }),
            0);
    }
    const std::string slideshow = (media / "Concert.dsq").string();
    const std::string before = (media / "Before.avi").string();
    const std::string reloaded = (media / "Reloaded.avi").string();
    const std::string fresh = (media / "Fresh.avi").string();
    const std::string older = (media / "Concert-older.dsq").string();
    const std::string olderFilm = (media / "Older.avi").string();
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::testing::NothingToSave const unchanged;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { photo }));

        // On the timeline each tone goes onto an empty track shown there, at
        // its start.
        shell::SetExpertInterface();
        vistrel::ResetRangeAndViews(project);
        vistrel::RedrawProjekt(project);
        QCoreApplication::processEvents();
        std::vector<vistrel::SampleInfo*> toneTracks;
        for (const Tone& tone : tones) {
            vistrel::SampleInfo* track = nullptr;
            for (int32_t t = 1; t < project->trackCount && !track; ++t)
                if (vistrel::SampleInfo* empty = vistrel::TrackAt(project, t); !vistrel::FirstTrackEntry(empty)
                    && vistrel::TrackViewRegion(empty, 0).height > 10 && vistrel::TrackViewRegion(empty, 0).width > 10)
                    track = empty;
            ASSERT_NE(track, nullptr) << "no empty track for " << tone.name;
            const vistrel::ViewRegion region = vistrel::TrackViewRegion(track, 0);
            ASSERT_TRUE(vistrel::testing::DropFiles(
                *view, { tone.path }, QPoint(region.left, region.top + region.height / 2)));
            QCoreApplication::processEvents();
            ASSERT_NE(vistrel::FirstTrackEntry(track), nullptr) << tone.name << " is not on its track";
            EXPECT_EQ(vistrel::FirstTrackEntry(track)->start, 0) << tone.name;
            toneTracks.push_back(track);
        }
        shell::SetSimpleInterface();

        PressKeyInFocus(frame, Qt::Key_M);
        vistrel::MixerWindow* mixer = vistrel::TheMixerWindow();
        ASSERT_NE(mixer, nullptr);
        QCoreApplication::processEvents();
        vistrel::MixerTree* tree = vistrel::MixerTreeOf(project);
        ASSERT_NE(tree, nullptr);
        auto strip = [&](size_t tone, int32_t id) {
            vistrel::MixerStrip* s = vistrel::MixerStripOf(project, toneTracks[tone]);
            return s ? vistrel::SctrlFind(&s->group, id, -1, 0) : nullptr;
        };

        // The lead's send to aux bus 1: -6 dB typed into the knob's edit box.
        ASSERT_NO_FATAL_FAILURE(OpenMixerEdit(mixer, strip(0, 202)));
        ASSERT_NO_FATAL_FAILURE(TypeIntoMixerEdit(mixer, "-6"));
        ASSERT_GT(vistrel::TrackMix(*toneTracks[0]).auxSendLevel[0], 0) << "nothing is sent to the reverb";

        // The amplifiers in the lead's slot and in the master's.
        ASSERT_TRUE(ChoosePlugInFromSlotMenu(mixer, strip(0, 303), vistrel::testing::kAmpUri));
        SetAmplifierGain(vistrel::TrackMix(*toneTracks[0]).graphRef, -6.0206f);
        ASSERT_TRUE(ChoosePlugInFromSlotMenu(
            mixer, vistrel::SctrlFind(&tree->master, 311, -1, 0), vistrel::testing::kAmpUri));
        SetAmplifierGain(vistrel::MasterMix(*project).graphRefs[20], -3.0f);
        // Aux bus 2 returns through the amplifier at +4 dB; the lead sends
        // to it at -10 dB.
        ASSERT_TRUE(ChoosePlugInFromSlotMenu(
            mixer, vistrel::SctrlFind(&tree->master, 316, -1, 1), vistrel::testing::kAmpUri));
        SetAmplifierGain(vistrel::MasterMix(*project).graphRefs[22], 4.0f);
        {
            vistrel::MixerStrip* lead = vistrel::MixerStripOf(project, toneTracks[0]);
            ASSERT_NO_FATAL_FAILURE(OpenMixerEdit(mixer, vistrel::SctrlFind(&lead->group, 202, -1, 1)));
            ASSERT_NO_FATAL_FAILURE(TypeIntoMixerEdit(mixer, "-10"));
        }
        ASSERT_GT(vistrel::TrackMix(*toneTracks[0]).auxSendLevel[1], 0) << "nothing is sent to aux bus 2";
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != mixer && w != &frame && w->isWindow())
                w->close();
        QCoreApplication::processEvents();

        ClickMixerControl(mixer, strip(1, 301));
        ClickMixerControl(mixer, strip(0, 302));
        ASSERT_TRUE(vistrel::TrackMix(*toneTracks[1]).flags & vistrel::kTrackMixMuted);
        ASSERT_TRUE(vistrel::TrackMix(*toneTracks[0]).flags & vistrel::kTrackMixSoloed);
        ASSERT_NO_FATAL_FAILURE(ExportAviFilm(project, requesters, before));

        requesters.QueueFileDialogAnswer({ true, { slideshow }, 0 });
        ChooseFromFileMenu(frame, { "Save slideshow as..." });
        ASSERT_TRUE(fs::exists(slideshow));
        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        QCoreApplication::processEvents();
        vistrel::ProjektInfo* loaded = OpenWithCtrlO(frame, requesters, slideshow);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded, project);
        ASSERT_NO_FATAL_FAILURE(ExportAviFilm(loaded, requesters, reloaded));
        LookAtTheMixer(frame, loaded);

        // The same slideshow as a version that kept no master switches wrote it.
        ASSERT_EQ(vistrel::testing::RunProgram({ "python3", "-c", kWithoutMasterSwitches, slideshow, older }), 0);
        ChooseFromFileMenu(frame, { "Remove slideshow..." });
        QCoreApplication::processEvents();
        vistrel::ProjektInfo* old = OpenWithCtrlO(frame, requesters, older);
        ASSERT_NE(old, nullptr);
        ASSERT_NO_FATAL_FAILURE(ExportAviFilm(old, requesters, olderFilm));
        LookAtTheMixer(frame, old);
    });
    EXPECT_EQ(code, 0);

    const fs::path errors = home.Path() / "fresh-errors.txt";
    EXPECT_EQ(RunFreshProgram(slideshow, fresh, errors), 0) << vistrel::testing::ReadText(errors);

    const std::vector<int16_t> sound = FilmSound(before);
    ASSERT_GT(sound.size(), size_t(2 * 3 * kReopenRate)) << "the film is shorter than 3 s";
    // The reverb rings on after the tones; the muted and the silenced
    // tones are not heard beside the lead.
    const double lead = ToneDb(sound, 440, 0.25, 1.25);
    EXPECT_GT(FilmLevelDb(sound, 1.6, 2.0), -60.0) << "no reverb after the tones";
    EXPECT_LT(ToneDb(sound, 2500, 0.25, 1.25), lead - 40) << "the muted tone is heard";
    EXPECT_LT(ToneDb(sound, 5000, 0.25, 1.25), lead - 40) << "the tone silenced by the solo is heard";
    std::printf("before the save: lead %.2f dBFS, tail %.2f dBFS\n", lead, FilmLevelDb(sound, 1.6, 2.0));
    for (const std::string& film : { reloaded, fresh, olderFilm }) {
        SCOPED_TRACE(film);
        const std::vector<int16_t> again = FilmSound(film);
        ASSERT_EQ(again.size(), sound.size());
        size_t differing = 0, first = sound.size();
        for (size_t i = 0; i < sound.size(); ++i)
            if (again[i] != sound[i]) {
                ++differing;
                first = std::min(first, i);
            }
        EXPECT_EQ(differing, 0u) << "first at " << first / 2 << " frames; lead " << ToneDb(again, 440, 0.25, 1.25)
                                 << " dBFS, tail " << FilmLevelDb(again, 1.6, 2.0) << " dBFS";
    }
}

} // namespace
