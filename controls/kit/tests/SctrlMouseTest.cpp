/*
 * Drives a small tree of skin controls with synthetic Qt mouse, wheel and key events and checks
 * how the kit answers. The fixture puts faders, a knob, two buttons and a scroll bar under one
 * root and shows them in a host widget, to which tests send events in root coordinates. Results
 * are read from the controls' fields, from the shared log behind Notes(), which the callbacks set
 * by Listen fill in call order, and from the owner's change list. A thumb's place depends on its
 * value, so a press must aim at where the thumb is now.
 */
#include "controls/kit/SctrlMouse.h"

#include "audio/FaderTaper.h"
#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/tests/SctrlTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace vistrel {
namespace {

using testing::KitFolder;
using testing::Listen;
using testing::NewDialogRoot;
using testing::Note;
using testing::Notes;

// The mixer's side as the kit sees it: the real fader taper, and a record
// of every change report.
class TestOwner : public SctrlOwnerService {
public:
    TestOwner() { RegisterSctrlOwnerService(this); }
    ~TestOwner() override { RegisterSctrlOwnerService(nullptr); }
    // The vistrel:: prefix is needed: inside the class the plain name finds this member, which
    // would then call itself without end.
    double MapFaderCurve(double x) override { return vistrel::MapFaderCurve(x); }
    double UnmapFaderCurve(double y) override { return vistrel::UnmapFaderCurve(y); }
    void MixerControlChanged(SctrlControl* control, int flags) override
    {
        changes.push_back({ control, flags });
        SctrlOwnerService::MixerControlChanged(control, flags);
    }
    std::vector<std::pair<SctrlControl*, int>> changes;
};

// Lays the controls out without overlap and leaves the corner at (5, 5) free for Wheel. Tests work
// out their positions from this layout, so moving or resizing a control here changes the numbers
// they expect.
class SctrlMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = NewDialogRoot(400, 300);
        vf = SctrlAsFader(SctrlAddControl(root.get(), kSctrlVFader, 20, 20, 20, 100));
        // With the track's top at 20, the thumb's top row is 20 + 80 x (1 - value): row 20 at 1.0
        // and row 100 at 0.0.
        vf->thumbHeight = 20; // travel 80
        vf->value = 0.5; // thumb rows 60 .. 79
        partner = SctrlAsFader(SctrlAddControl(root.get(), kSctrlVFader, 60, 20, 20, 100));
        partner->thumbHeight = 20;
        hf = SctrlAsFader(SctrlAddControl(root.get(), kSctrlHFader, 20, 150, 100, 20));
        hf->thumbWidth = 10; // travel 90
        knob = SctrlAsFader(SctrlAddControl(root.get(), kSctrlKnob, 200, 20, 31, 32));
        knob->value = 0.5;
        button = SctrlAsButton(SctrlAddControl(root.get(), kSctrlButton, 200, 100, 40, 20));
        other = SctrlAsButton(SctrlAddControl(root.get(), kSctrlButton, 250, 100, 40, 20));
        bar = static_cast<SctrlScrollBar*>(SctrlAddControl(root.get(), kSctrlScrollBar, 150, 200, 100, 12));
        // The scroll bar gets no callbacks; its reports are read from the owner's list.
        for (SctrlControl* c : { (SctrlControl*)vf, (SctrlControl*)partner, (SctrlControl*)hf, (SctrlControl*)knob,
                                 (SctrlControl*)button, (SctrlControl*)other })
            Listen(c);
        host = std::make_unique<SctrlHost>(root.get());
        host->show();
        Notes().clear();
    }
    void TearDown() override
    {
        // The host was given a raw pointer to the root, so it goes first; the root goes while the
        // kit, whose cache serves it, is still running.
        host.reset();
        root.reset();
    }

    void Press(QPoint p, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(host.get(), Qt::LeftButton, mods, p); }
    // QTest::mouseMove takes no modifiers, hence the general call. The event names no button, so
    // it does not itself say that a drag is under way.
    void Move(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseEvent(QTest::MouseMove, host.get(), Qt::NoButton, mods, p);
    }
    void Release(QPoint p) { QTest::mouseRelease(host.get(), Qt::LeftButton, {}, p); }
    // Sends the event at (5, 5), where no control lies, so a value that changes belongs to the
    // control with the focus. A delta of 120 is one wheel notch in Qt's units.
    void Wheel(int delta, Qt::KeyboardModifiers mods = {})
    {
        QWheelEvent event(QPointF(5, 5), QPointF(host->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(host.get(), &event);
    }

    KitFolder kit;
    TestOwner owner;
    testing::RootPtr root;
    SctrlFader* vf = nullptr;
    SctrlFader* partner = nullptr;
    SctrlFader* hf = nullptr;
    SctrlFader* knob = nullptr;
    SctrlButton* button = nullptr;
    SctrlButton* other = nullptr;
    SctrlScrollBar* bar = nullptr;
    std::unique_ptr<SctrlHost> host;
};

TEST_F(SctrlMouse, VerticalDragClampsAndNotifiesItsLinkedPartnerInOrder)
{
    SctrlSetLink(vf, 7, 0);
    SctrlSetLink(partner, 7, kSctrlLinkInverted);
    // Row 70 is inside the thumb, so this press starts a drag instead of a step. Going up to row
    // 62 is 8 pixels of 80, so 0.5 becomes 0.6.
    Press({ 30, 70 });
    EXPECT_EQ(root->captured, vf);
    Move({ 30, 62 });
    EXPECT_DOUBLE_EQ(vf->value, 0.6);
    EXPECT_DOUBLE_EQ(partner->value, 0.4);
    Move({ 30, -100 });
    EXPECT_EQ(vf->value, 1.0);
    // At the top end the drag restarts from 1.0 at half a thumb below the top.
    Move({ 30, 38 });
    // The new anchor is row 20 + 10 = 30, and row 38 is 8 pixels below it: 1.0 - 8 / 80 = 0.9.
    EXPECT_DOUBLE_EQ(vf->value, 0.9);
    Release({ 30, 38 });
    EXPECT_EQ(root->captured, nullptr);
    EXPECT_FALSE(vf->state & kSctrlStateCaptured);
    // The dragged fader alone gets a press note, and each move logs its change before the
    // partner's. The releases wait for the end of the drag and come source first; a single step
    // reports them the other way round.
    const std::vector<Note> want = {
        { 'p', vf, 0.5f },  { 'c', vf, 0.6f },  { 'c', partner, 0.4f },  { 'c', vf, 1.0f },   { 'c', partner, 0.0f },
        { 'c', vf, 0.9f },  { 'c', partner, float(1 - 0.9) }, { 'r', vf, 0.9f }, { 'r', partner, float(1 - 0.9) },
    };
    ASSERT_EQ(Notes().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(Notes()[i].kind, want[i].kind) << i;
        EXPECT_EQ(Notes()[i].control, want[i].control) << i;
        EXPECT_NEAR(Notes()[i].value, want[i].value, 1e-6) << i;
    }
    Move({ 30, 10 });
    EXPECT_DOUBLE_EQ(vf->value, 0.9) << "a move after the release drags nothing";
}

TEST_F(SctrlMouse, FarFromTheFaderAndWithShiftTheDragIsATenthAsFine)
{
    struct Case { const char* name; QPoint start, far; Qt::KeyboardModifiers mods; };
    // Alongside: 30 pixels up move 30 / 80. Far: 300 pixels to the side move
    // 30 / 80 x 30 / 300. Shift: the first shifted move sets the marker, the
    // next moves a tenth.
    Press({ 30, 70 });
    Move({ 30, 40 });
    const double alongside = vf->value - 0.5;
    EXPECT_DOUBLE_EQ(alongside, 30.0 / 80);
    Release({ 30, 40 });

    vf->value = 0.5;
    Press({ 30, 70 });
    // Column 40 is the fader's right edge. The sideways moves stay on row 70, so a change of value
    // here could come only from the change of scale.
    Move({ 40 + 31, 70 });
    EXPECT_DOUBLE_EQ(vf->value, 0.5) << "crossing the 30-pixel band does not jump";
    Move({ 40 + 300, 70 });
    Move({ 40 + 300, 40 });
    EXPECT_NEAR(vf->value - 0.5, alongside / 10, 1e-12);
    Release({ 40 + 300, 40 });

    vf->value = 0.5;
    Press({ 30, 70 });
    Move({ 30, 60 });
    EXPECT_DOUBLE_EQ(vf->value, 0.625);
    Move({ 30, 60 }, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(vf->value, 0.625) << "pressing Shift does not jump";
    Move({ 30, 30 }, Qt::ShiftModifier);
    // The 30 pixels since the marker count a tenth: 0.625 + 0.0375 = 0.6625. Rescaling the whole
    // 40 pixels from the press would give 0.55 and make the thumb jump back.
    EXPECT_NEAR(vf->value, 0.625 + alongside / 10, 1e-12);
    Release({ 30, 30 });
}

TEST_F(SctrlMouse, ClicksBesideTheThumbStepRepeatAndNotifyInOrder)
{
    SctrlSetLink(vf, 3, 0);
    SctrlSetLink(partner, 3, 0);
    Press({ 30, 30 }); // above the thumb
    EXPECT_DOUBLE_EQ(vf->value, 0.51);
    EXPECT_TRUE(host->RepeatRunning());
    // Calling the tick by hand repeats the step without waiting for a timer.
    host->RepeatTick();
    EXPECT_DOUBLE_EQ(vf->value, 0.52);
    Release({ 30, 30 });
    EXPECT_FALSE(host->RepeatRunning());
    // A step is complete in itself: it logs no press, and the releases follow the changes at once,
    // partner before source.
    const std::vector<Note> step = { { 'c', vf, 0.51f }, { 'c', partner, 0.51f }, { 'r', partner, 0.51f }, { 'r', vf, 0.51f } };
    ASSERT_GE(Notes().size(), 4u);
    for (size_t i = 0; i < step.size(); ++i)
        EXPECT_TRUE(Notes()[i] == step[i]) << i << " " << Notes()[i].kind;
    Press({ 30, 115 }); // below the thumb
    Release({ 30, 115 });
    EXPECT_DOUBLE_EQ(vf->value, 0.51);
    vf->value = 0.7;
    // At 0.7 the thumb starts at row 20 + 80 x 0.3 = 44, so row 21 is still above it.
    Press({ 30, 21 });
    EXPECT_DOUBLE_EQ(vf->value, 0.71);
    vf->value = 0.995;
    host->RepeatTick();
    Release({ 30, 21 });
    EXPECT_EQ(vf->value, 1.0) << "a step stops at the end";
}

TEST_F(SctrlMouse, DoubleClickTogglesBetweenTheDefaultAndThePreviousValue)
{
    QTest::mouseDClick(host.get(), Qt::LeftButton, {}, QPoint(30, 70));
    EXPECT_EQ(vf->value, 1.0);
    Release({ 30, 70 });
    // At 1.0 the thumb covers rows 20 to 39, so the second double-click aims at row 30 instead of
    // 70.
    QTest::mouseDClick(host.get(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(vf->value, 0.5);
    Release({ 30, 30 });
}

TEST_F(SctrlMouse, HorizontalDragAndKnobAngleWarpAndWheel)
{
    hf->value = 0.5;
    // The thumb starts at column 20 + 90 x 0.5 = 65, so 70 is on it; 9 pixels to the right add 9 /
    // 90 = 0.1.
    Press({ 70, 160 });
    Move({ 79, 160 });
    EXPECT_DOUBLE_EQ(hf->value, 0.6);
    Move({ 500, 160 });
    EXPECT_EQ(hf->value, 1.0);
    Move({ -500, 160 });
    EXPECT_EQ(hf->value, 0.0);
    Release({ -500, 160 });

    // Knob centre (215, 36), radius 8: the press puts the cursor on the tip
    // and the move that warp causes is ignored.
    Press({ 215, 30 });
    const win::POINT tip = SctrlKnobTip(knob);
    EXPECT_EQ(host->LastWarp(), QPoint(tip.x, tip.y));
    EXPECT_EQ(tip.x, 215);
    EXPECT_EQ(tip.y, 36 - 7);
    Move({ 240, 36 });
    EXPECT_EQ(knob->value, 0.5);
    Move({ 240, 36 }); // straight right: 90 degrees of 300 past the middle
    EXPECT_DOUBLE_EQ(knob->value, 0.8);
    // The scale starts at 240 degrees and runs 300 degrees clockwise. This point lies near 224
    // degrees, about 0.05, so accepting it would throw the knob from 0.8 almost to its low end.
    Move({ 190, 60 }); // across the gap at the bottom: refused
    EXPECT_DOUBLE_EQ(knob->value, 0.8);
    Release({ 190, 60 });
    // The focus from the press is what brings the wheel events below to the knob.
    EXPECT_EQ(root->focus, knob);

    Wheel(120);
    EXPECT_DOUBLE_EQ(knob->value, 0.81);
    Wheel(-120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(knob->value, 0.809);
    knob->value = 0.999;
    Wheel(120);
    EXPECT_EQ(knob->value, 1.0);
    // A corner click steps: top-left down, bottom-right up.
    Press({ 201, 21 });
    Release({ 201, 21 });
    EXPECT_DOUBLE_EQ(knob->value, 0.99);
}

TEST_F(SctrlMouse, ReleaseModeButtonsToggleOnReleaseAndCancelOutside)
{
    Press({ 210, 110 });
    // The new state shows while the button is held, but the change is logged at the release; the
    // press note still carries the old state, 0.
    EXPECT_EQ(button->buttonState, 1);
    Release({ 210, 110 });
    EXPECT_EQ(button->buttonState, 1);
    const std::vector<Note> click = { { 'p', button, 0 }, { 'c', button, 1 }, { 'r', button, 1 } };
    EXPECT_EQ(Notes(), click);

    Notes().clear();
    Press({ 210, 110 });
    Release({ 10, 290 });
    EXPECT_EQ(button->buttonState, 1) << "released outside: the state at the press";
    for (const Note& n : Notes())
        EXPECT_NE(n.kind, 'c');

    // Toggle mode acts on the press; a linked button follows.
    button->buttonFlags = 0;
    SctrlSetLink(button, 9, 0);
    SctrlSetLink(other, 9, 0);
    Notes().clear();
    Press({ 210, 110 });
    EXPECT_EQ(button->buttonState, 0);
    EXPECT_EQ(other->buttonState, 1);
    Release({ 210, 110 });
    // In this mode neither a press nor a release is logged. The linked button ends at 1 while the
    // pressed one ends at 0, so the link does not copy the state.
    const std::vector<Note> toggle = { { 'c', button, 0 }, { 'c', other, 1 } };
    EXPECT_EQ(Notes(), toggle);

    // A button the mouse may not switch off ignores the press.
    other->buttonFlags = kSctrlButtonOnRelease | kSctrlButtonNoSwitchOff;
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(260, 110));
    EXPECT_EQ(other->buttonState, 1);
}

TEST_F(SctrlMouse, LinksInvertedRelativeTaperedAndAltMovesOneAlone)
{
    // Inverted absolute pair.
    vf->value = 0.2;
    partner->value = 0.8;
    SctrlSetLink(vf, 4, 0);
    SctrlSetLink(partner, 4, kSctrlLinkInverted);
    SctrlSetValue(vf, 0.7, kSctrlNotifyDrag);
    EXPECT_DOUBLE_EQ(partner->value, 1 - 0.7);
    // A final store: the source's change, the group's change and release, then the source's release.
    Notes().clear();
    SctrlSetValue(vf, 0.6, kSctrlNotifyStep | kSctrlNotifyText);
    const std::vector<Note> order = { { 'c', vf, 0.6f }, { 'c', partner, 0.4f }, { 'r', partner, 0.4f }, { 'r', vf, 0.6f } };
    EXPECT_EQ(Notes(), order);
    EXPECT_STREQ(vf->valueText, "0.60");

    // Relative pair keeps the offset; with Alt held one moves alone and the
    // offset is recorded anew.
    vf->value = 0.5;
    partner->value = 0.3;
    SctrlSetLink(vf, 5, kSctrlLinkRelative);
    SctrlSetLink(partner, 5, kSctrlLinkRelative);
    Press({ 30, 70 });
    Move({ 30, 62 });
    Release({ 30, 62 });
    EXPECT_DOUBLE_EQ(vf->value, 0.6);
    EXPECT_NEAR(partner->value, 0.4, 1e-12);
    // Alt goes in as a key event because Press and Move pass no modifiers here.
    QTest::keyPress(host.get(), Qt::Key_Alt);
    Press({ 30, 62 });
    Move({ 30, 54 });
    Release({ 30, 54 });
    QTest::keyRelease(host.get(), Qt::Key_Alt);
    EXPECT_DOUBLE_EQ(vf->value, 0.7);
    EXPECT_NEAR(partner->value, 0.4, 1e-12) << "Alt moves one alone";
    // The pair now stands 0.7 - 0.4 = 0.3 apart, so 0.8 gives 0.5; the old offset of 0.2 would
    // give 0.6.
    SctrlSetValue(vf, 0.8, kSctrlNotifyDrag);
    EXPECT_NEAR(partner->value, 0.5, 1e-12) << "the new offset holds";

    // A tapered control hands on the taper's level; an untapered one takes it as it is.
    SctrlSetParam(vf, 200, 0, 0);
    SctrlSetLink(vf, 6, 0);
    SctrlSetLink(partner, 6, 0);
    EXPECT_TRUE(vf->linkFlags & kSctrlLinkTapered);
    SctrlSetValue(vf, 0.3, kSctrlNotifyDrag);
    EXPECT_DOUBLE_EQ(partner->value, MapFaderCurve(0.3));
    // The way back uses the inverse curve, so the tapered fader ends where its own level is 0.5.
    SctrlSetValue(partner, 0.5, kSctrlNotifyDrag);
    EXPECT_DOUBLE_EQ(vf->value, UnmapFaderCurve(0.5));
}

TEST_F(SctrlMouse, LinkNumbersStartAt65000AndSkipNumbersInUse)
{
    vf->style |= kSctrlStyleSelected;
    hf->style |= kSctrlStyleSelected;
    SctrlSetParam(hf, 350, 0, 0);
    SctrlSetLink(partner, 65000, 0);
    // The knob is not selected; it joins because it is passed in, together with the selected vf
    // and hf.
    SctrlLinkSelected(root.get(), knob, true);
    EXPECT_EQ(knob->linkNumber, 65001);
    EXPECT_EQ(vf->linkNumber, 65001);
    EXPECT_EQ(hf->linkNumber, 65001);
    EXPECT_TRUE(hf->linkFlags & kSctrlLinkTapered);
    EXPECT_FALSE(vf->linkFlags & kSctrlLinkTapered);
    SctrlLinkSelected(root.get(), knob, false);
    EXPECT_EQ(vf->linkNumber, 0);
    EXPECT_EQ(partner->linkNumber, 65000);

    // In link assignment mode a click joins or leaves the group being assigned.
    root->linkAssign = 42;
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(30, 70));
    EXPECT_EQ(vf->linkNumber, 42);
    QTest::mouseClick(host.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 70));
    EXPECT_EQ(vf->linkNumber, 0);
    EXPECT_EQ(vf->value, 0.5);
}

TEST_F(SctrlMouse, ZeroSpanControlsKeepTheirValue)
{
    struct Case { SctrlFader* fader; QPoint press, move; };
    // Travel is the track less the thumb, so it is 0 here and -5 for hf. Dividing by it would give
    // an infinite or reversed move.
    vf->thumbHeight = vf->height; // a thumb as large as the track
    hf->thumbWidth = hf->width + 5; // and one larger
    hf->value = 0.25;
    const Case cases[] = { { vf, { 30, 70 }, { 30, 10 } }, { hf, { 70, 160 }, { 200, 160 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fader->type);
        const double before = c.fader->value;
        Notes().clear();
        Press(c.press);
        Move(c.move);
        Move(c.move, Qt::ShiftModifier);
        Release(c.move);
        EXPECT_EQ(c.fader->value, before);
        for (const Note& n : Notes())
            EXPECT_NE(n.kind, 'c');
    }
    // A linear knob and a scroll bar without size are never hit; a captured
    // bar whose width became 0 keeps its position.
    root->totalTracks = 10;
    root->visibleTracks = 4;
    bar->thumbStart = 10;
    bar->thumbEnd = 40;
    Press({ 170, 205 });
    EXPECT_EQ(root->captured, bar);
    bar->position = 0.25;
    // A drag divides the distance by the bar's width, which becomes 0 here while the bar is still
    // captured.
    bar->width = 0;
    Move({ 190, 205 });
    EXPECT_EQ(bar->position, 0.25);
    Release({ 190, 205 });
}

TEST_F(SctrlMouse, ScrollBarPagesAndDrags)
{
    root->totalTracks = 10;
    root->visibleTracks = 4;
    root->firstVisible = 2;
    // Tracks 2 to 6 of 10 cover pixels 20 to 60 of 100; the thumb sits inside that, 3 pixels in on
    // the left and 2 on the right.
    SctrlScrollThumb(bar->width, 4, 10, 2, bar->thumbStart, bar->thumbEnd); // 23 .. 58
    owner.changes.clear();
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(150 + 70, 205));
    EXPECT_EQ(bar->command, 2);
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(150 + 5, 205));
    EXPECT_EQ(bar->command, 1);
    // Two full clicks give two reports, so the release adds none.
    ASSERT_EQ(owner.changes.size(), 2u);
    EXPECT_EQ(owner.changes[0], std::make_pair((SctrlControl*)bar, 3));
    Press({ 150 + 30, 205 });
    Move({ 150 + 40, 205 });
    EXPECT_EQ(bar->command, 0);
    // The drag starts from 2 / 10 = 0.2, and a pixel counts 1 / 100 of the bar's whole width, not
    // of the space beside the thumb.
    EXPECT_DOUBLE_EQ(bar->position, 0.2 + 10.0 / 100);
    Move({ 150 + 400, 205 });
    EXPECT_EQ(bar->position, 1.0);
    Release({ 150 + 400, 205 });
}

}  // namespace
}  // namespace vistrel
