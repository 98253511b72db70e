/*
 * Checks the kit's painting by pixels. WriteSkin draws a set of small bitmaps into the kit's
 * folder, BuildTree makes controls that use them, and a host widget over that tree is grabbed as
 * an image. One test compares the grab with a picture that Reference composes from the same files;
 * the others probe single pixels whose colour tells which bitmap, row or pen was drawn there. The
 * skin must be written before the tree is built, and probe positions depend on both the layout in
 * BuildTree and the patterns in WriteSkin.
 */
#include "controls/kit/SctrlPaint.h"
#include "platform/testing/TestPaths.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/tests/SctrlTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <filesystem>

namespace vistrel {
namespace {

using testing::KitFolder;
using testing::NewDialogRoot;
using testing::WriteBmp24;

// The default skin's palette, as the kit's test pictures use it.
const QColor kWindow(0x1C, 0x1D, 0x20), kPanel(0x25, 0x27, 0x2B), kRaised(0x30, 0x33, 0x38),
    kPressed(0x1F, 0x21, 0x24), kSeparator(0x3B, 0x3F, 0x45), kText(0xE8, 0xE9, 0xEB), kMuted(0x9B, 0xA1, 0xA8),
    kAccent(0x4A, 0x9E, 0xFF), kGreen(0x3F, 0xB9, 0x50), kKey(0xFF, 0x00, 0xFF);

// A QImage made from a size starts with undefined pixels, so `draw` has to cover the whole area.
// The callbacks below do so with a full fill first or, for the scroll thumb, with one strip per
// column.
QImage Picture(int w, int h, const std::function<void(QPainter&)>& draw)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    draw(p);
    return image;
}

// Writes the kit's test skin into `folder`.
void WriteSkin(const std::filesystem::path& folder)
{
    auto save = [&](const char* name, const QImage& image) { WriteBmp24(image, folder / name); };
    // The lower 40 rows have a line in every fourth column. Pixel (5, 150), used by the partial
    // repaint test, falls between two lines and below all the controls.
    save("bg.bmp", Picture(240, 160, [](QPainter& p) {
        p.fillRect(0, 0, 240, 160, kWindow);
        p.fillRect(0, 0, 240, 120, kPanel);
        for (int x = 0; x < 240; x += 4)
            p.fillRect(x, 120, 1, 40, kSeparator);
    }));
    save("label.bmp", Picture(60, 16, [](QPainter& p) {
        p.fillRect(0, 0, 60, 16, kRaised);
        p.fillRect(0, 15, 60, 1, kSeparator);
    }));
    save("btn_up.bmp", Picture(40, 20, [](QPainter& p) {
        p.fillRect(0, 0, 40, 20, kRaised);
        p.fillRect(16, 6, 8, 8, kText);
    }));
    save("btn_on.bmp", Picture(40, 20, [](QPainter& p) {
        p.fillRect(0, 0, 40, 20, kAccent);
        p.fillRect(16, 6, 8, 8, kText);
    }));
    save("vf_track.bmp", Picture(20, 100, [](QPainter& p) {
        p.fillRect(0, 0, 20, 100, kPressed);
        p.fillRect(8, 4, 4, 92, kSeparator);
    }));
    // The light stripe in rows 5 and 6 lets a test tell the thumb's middle from its top row.
    save("vf_thumb.bmp", Picture(16, 12, [](QPainter& p) {
        p.fillRect(0, 0, 16, 12, kMuted);
        p.fillRect(0, 5, 16, 2, kText);
    }));
    save("hf_thumb.bmp", Picture(8, 16, [](QPainter& p) {
        p.fillRect(0, 0, 8, 16, kText);
        p.fillRect(3, 0, 2, 16, kAccent);
    }));
    save("knob.bmp", Picture(31, 32, [](QPainter& p) {
        p.fillRect(0, 0, 31, 32, kPanel);
        p.setPen(Qt::NoPen);
        p.setBrush(kRaised);
        p.drawEllipse(QPoint(15, 16), 12, 12);
    }));
    save("meter_off.bmp", Picture(10, 60, [](QPainter& p) {
        p.fillRect(0, 0, 10, 60, kPressed);
        for (int y = 0; y < 60; y += 3)
            p.fillRect(1, y, 8, 1, kSeparator);
    }));
    save("meter_on.bmp", Picture(10, 60, [](QPainter& p) {
        p.fillRect(0, 0, 10, 60, kGreen);
        for (int y = 0; y < 60; y += 3)
            p.fillRect(1, y, 8, 1, kPressed);
    }));
    save("sb_bg.bmp", Picture(120, 12, [](QPainter& p) {
        p.fillRect(0, 0, 120, 12, kPressed);
        for (int x = 0; x < 120; x += 8)
            p.fillRect(x, 5, 4, 2, kSeparator);
    }));
    // Red rises by one per column, from 0x40 to 0xB7, so a slice copied from the wrong column
    // gives a different colour.
    save("sb_thumb.bmp", Picture(120, 12, [](QPainter& p) {
        for (int x = 0; x < 120; ++x)
            p.fillRect(x, 0, 1, 12, QColor(0x40 + x, 0x60, 0x90));
    }));
    save("grip.bmp", Picture(40, 10, [](QPainter& p) {
        p.fillRect(0, 0, 40, 10, kRaised);
        for (int x = 4; x < 40; x += 4)
            p.fillRect(x, 3, 2, 4, kMuted);
    }));
    save("badge.bmp", Picture(20, 20, [](QPainter& p) {
        p.fillRect(0, 0, 20, 20, kKey);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRect(5, 5, 10, 10);
    }));
}

// Converts to the same format as Grab, so that raw pixel values can be compared directly.
QImage Load(const KitFolder& kit, const char* name)
{
    QImage image((kit.Path() / name).string().c_str());
    return image.convertToFormat(QImage::Format_RGB32);
}

// Only `root` owns anything; the other pointers lead into its tree. Returning or moving a Tree
// hands over the root pointer and leaves the controls where they are, so these stay valid as long
// as the root does.
struct Tree {
    testing::RootPtr root;
    SctrlControl* label;
    SctrlButton* on;
    SctrlButton* off;
    SctrlFader* vfader;
    SctrlFader* hfader;
    SctrlFader* knob;
    SctrlMeter* meter;
    SctrlScrollBar* bar;
    SctrlControl* grip;
    SctrlControl* group;
    SctrlControl* badge;
};

// A tree with every control kind, built from the test skin.
Tree BuildTree()
{
    Tree t;
    t.root = NewDialogRoot(240, 160);
    SctrlRoot* root = t.root.get();
    SctrlSetBitmap(root, 0, "bg.bmp");
    root->visibleTracks = 4;
    root->totalTracks = 10;
    root->firstVisible = 2;
    t.label = SctrlAddControl(root, kSctrlStatic, 4, 4, 60, 16);
    SctrlSetBitmap(t.label, 0, "label.bmp");
    t.on = SctrlAsButton(SctrlAddControl(root, kSctrlButton, 4, 24, 40, 20));
    SctrlSetBitmaps(t.on, nullptr, "btn_up.bmp", "btn_on.bmp");
    t.on->buttonState = 1;
    t.off = SctrlAsButton(SctrlAddControl(root, kSctrlButton, 4, 48, 40, 20));
    SctrlSetBitmaps(t.off, nullptr, "btn_up.bmp", "btn_on.bmp");
    t.vfader = SctrlAsFader(SctrlAddControl(root, kSctrlVFader, 70, 4, 20, 100));
    SctrlSetBitmaps(t.vfader, "vf_track.bmp", "vf_thumb.bmp", nullptr);
    t.vfader->backgroundMode = 0;
    // The thumb's size is set by hand to match its bitmap, 12 rows here and 8 columns for the
    // horizontal fader; the travel in Reference is worked out from these numbers.
    t.vfader->thumbHeight = 12;
    t.vfader->value = 0.25;
    t.hfader = SctrlAsFader(SctrlAddControl(root, kSctrlHFader, 100, 4, 100, 20));
    SctrlSetBitmap(t.hfader, 1, "hf_thumb.bmp");
    t.hfader->thumbWidth = 8;
    t.hfader->thumbY = 2;
    t.hfader->value = 0.3;
    t.knob = SctrlAsFader(SctrlAddControl(root, kSctrlKnob, 100, 30, 31, 32));
    SctrlSetBitmap(t.knob, 1, "knob.bmp");
    t.knob->backgroundMode = 0;
    t.knob->radius = 12;
    t.knob->value = 0.5;
    t.meter = static_cast<SctrlMeter*>(SctrlAddControl(root, kSctrlMeter, 210, 4, 10, 60));
    SctrlSetBitmaps(t.meter, "meter_off.bmp", "meter_on.bmp", nullptr);
    t.meter->meterFlags = kSctrlMeterImages | kSctrlMeterUnbound;
    t.meter->value = 0.5;
    t.meter->peak = 0.8;
    t.bar = static_cast<SctrlScrollBar*>(SctrlAddControl(root, kSctrlScrollBar, 4, 130, 120, 12));
    SctrlSetBitmaps(t.bar, "sb_bg.bmp", "sb_thumb.bmp", nullptr);
    t.grip = SctrlAddControl(root, kSctrlDragArea, 140, 130, 40, 10);
    SctrlSetBitmap(t.grip, 0, "grip.bmp");
    t.group = SctrlAddControl(root, kSctrlGroup, 150, 70, 60, 40);
    // The badge's place counts from its group, so it appears at (150 + 4, 70 + 4) = (154, 74),
    // where Reference puts it.
    t.badge = SctrlAddControl(t.group, kSctrlStatic, 4, 4, 20, 20);
    SctrlSetBitmap(t.badge, 0, "badge.bmp");
    SctrlSetBitmapsTransparent(t.badge, 1, 0, 0);
    return t;
}

// The same tree drawn by hand from the same pictures, by the kit's rules.
QImage Reference(const KitFolder& kit, const Tree& t)
{
    QImage out = Load(kit, "bg.bmp");
    QPainter p(&out);
    // Source mode copies pixels without blending, so the result holds the bitmaps' exact colours.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(4, 4, Load(kit, "label.bmp"));
    p.drawImage(4, 24, Load(kit, "btn_on.bmp"));
    p.drawImage(4, 48, Load(kit, "btn_up.bmp"));
    // Vertical fader: travel 100 - 12 = 88; thumb at trunc(88 x 0.75) = 66.
    p.drawImage(70, 4, Load(kit, "vf_track.bmp"));
    // The 16-pixel thumb is centred in the 20-pixel track, which gives 70 + 2 = 72.
    p.drawImage(72, 4 + 66, Load(kit, "vf_thumb.bmp"));
    // Horizontal fader over the root's background: x = 100 + trunc(92 x 0.3).
    p.drawImage(100 + 27, 4 + 2, Load(kit, "hf_thumb.bmp"));
    p.drawImage(100, 30, Load(kit, "knob.bmp"));
    // Meter: the bottom 30 rows lit, a 4-row peak mark 60 - 48 rows below the top.
    const QImage off = Load(kit, "meter_off.bmp"), on = Load(kit, "meter_on.bmp");
    // The lit and unlit parts come from the same rows of their pictures as they fill on the meter,
    // so the line pattern runs on unbroken. The peak mark goes last, over the unlit part.
    p.drawImage(QPoint(210, 4), off, QRect(0, 0, 10, 30));
    p.drawImage(QPoint(210, 34), on, QRect(0, 30, 10, 30));
    p.drawImage(QPoint(210, 16), on, QRect(0, 12, 10, 4));
    // Scroll bar: 10 tracks, 4 visible from track 2 on a 120-pixel bar:
    // thumb 27 .. 70, drawn 1:1 in slices.
    const QImage sb = Load(kit, "sb_bg.bmp"), thumb = Load(kit, "sb_thumb.bmp");
    p.drawImage(QPoint(4, 130), sb, QRect(0, 0, 27, 12));
    // The thumb is 70 - 27 = 43 pixels wide: 40 columns taken from column 6 of the picture, then a
    // 3-pixel right end from column 112. With 27 and 50 pixels of background this fills all 120.
    p.drawImage(QPoint(4 + 27, 130), thumb, QRect(6, 0, 40, 12));
    p.drawImage(QPoint(4 + 67, 130), thumb, QRect(112, 0, 3, 12));
    p.drawImage(QPoint(4 + 70, 130), sb, QRect(70, 0, 50, 12));
    p.drawImage(140, 130, Load(kit, "grip.bmp"));
    p.end();
    // The painter is ended first because the badge is written straight into the image. Pixels in
    // the key colour are skipped, which leaves the background showing around the 10 x 10 square.
    const QImage badge = Load(kit, "badge.bmp");
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x)
            if (badge.pixelColor(x, y) != kKey)
                out.setPixelColor(154 + x, 74 + y, badge.pixelColor(x, y));
    (void)t;
    return out;
}

QImage Grab(SctrlHost& host) { return host.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Keeps a picture for looking at; the result of save is not checked, so a failed save does not
// fail the test.
void SaveShot(const QImage& image, const char* name)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    image.save(QString(VISTREL_SCREENSHOT_DIR) + "/" + name);
}

TEST(SctrlPaint, EveryKindPaintsAsTheReferenceFromTheSamePictures)
{
    // The order of these locals matters: they are destroyed in reverse, so the host goes before
    // the tree it shows, and the tree before the kit whose cache it uses.
    KitFolder kit;
    WriteSkin(kit.Path());
    Tree t = BuildTree();
    SctrlHost host(t.root.get());
    const QImage shot = Grab(host);
    SaveShot(shot, "kit-every-kind.png");
    const QImage want = Reference(kit, t);
    ASSERT_EQ(shot.size(), want.size());
    const QRect knob(100, 30, 31, 32);
    // The knob's rectangle is left out because Reference draws its face without the indicator. All
    // differing pixels elsewhere are counted, but just the first five are printed, which keeps a
    // failed run readable.
    int differ = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!knob.contains(x, y) && shot.pixel(x, y) != want.pixel(x, y) && ++differ <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.pixel(x, y) << " not "
                              << want.pixel(x, y);
    EXPECT_EQ(differ, 0);
    // The test never sets these two fields; the kit filled them in while showing the bar.
    EXPECT_EQ(t.bar->thumbStart, 27);
    EXPECT_EQ(t.bar->thumbEnd, 70);

    // The knob: its face from slot 1, the indicator at 0.5 straight up with
    // pen 11 (away from the default 0.0).
    const QImage face = Load(kit, "knob.bmp");
    EXPECT_EQ(shot.pixel(100, 30), face.pixel(0, 0));
    EXPECT_EQ(shot.pixel(130, 61), face.pixel(30, 31));
    // The knob's centre is (100 + 15, 30 + 16) = (115, 46), so these two probes lie 8 pixels above
    // and below it.
    EXPECT_EQ(QColor(shot.pixel(115, 46 - 8)), QColor(0xFA, 0xFA, 0xFA));
    EXPECT_EQ(QColor(shot.pixel(115, 46 + 8)), face.pixelColor(15, 24)) << "nothing below the centre";
}

// Where the indicator points and which pen draws it: (value, offset from the
// centre along the indicator, colour).
TEST(SctrlPaint, KnobPointsByItsValueWithTheDefaultPen)
{
    KitFolder kit;
    WriteSkin(kit.Path());
    Tree t = BuildTree();
    SctrlHost host(t.root.get());
    // Offsets follow the angle: at 240 degrees, 8 pixels out is about (-4, 7) with y downwards.
    // The value 0.005 turns the indicator by just 1.5 degrees, so it is probed at the same pixel
    // as 0.0, and it still counts as the default.
    struct Case { double value; int dx, dy; QColor color; };
    const QColor away(0xFA, 0xFA, 0xFA), atDefault(0x78, 0x78, 0x78);
    // r = 11: at 0 the tip is at 240 degrees (lower left), at 1 at -60 (lower right).
    const Case cases[] = {
        { 0.5, 0, -9, away }, { 0.0, -4, 7, atDefault }, { 1.0, 4, 7, away }, { 0.005, -4, 7, atDefault },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SctrlSetValue(t.knob, c.value, 0);
        const QImage shot = Grab(host);
        EXPECT_EQ(QColor(shot.pixel(115 + c.dx, 46 + c.dy)), c.color);
    }
}

TEST(SctrlPaint, VerticalThumbSitsByTheValueAndAPartialRepaintKeepsTheBackground)
{
    KitFolder kit;
    WriteSkin(kit.Path());
    Tree t = BuildTree();
    SctrlHost host(t.root.get());
    // This first grab gets the full first paint done; otherwise that paint would wipe out the
    // green pixel set next.
    Grab(host);
    {
        // Something drawn over the window's background: only a full repaint would remove it.
        auto dc = host.GetDC();
        dc->SetPixel(5, 150, 0x00FF00);
    }
    const QImage thumb = Load(kit, "vf_thumb.bmp");
    struct Case { double value; int thumbTop; };
    // Travel is 88 rows from row 4, and the value counts from the bottom: 1.0 gives row 4, 0.0 row
    // 92 and 0.5 row 48.
    const Case cases[] = { { 1.0, 4 }, { 0.0, 4 + 88 }, { 0.5, 4 + 44 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SctrlSetValue(t.vfader, c.value, 0);
        EXPECT_EQ(t.root->partialRequest, 1);
        const QImage shot = Grab(host);
        EXPECT_EQ(QColor(shot.pixel(72, c.thumbTop + 5)), QColor(thumb.pixel(0, 5)));
        EXPECT_EQ(QColor(shot.pixel(72, c.thumbTop)), QColor(thumb.pixel(0, 0)));
        EXPECT_EQ(QColor(shot.pixel(5, 150)), QColor(0, 0xFF, 0)) << "the background was not repainted";
    }
    // The counterpart of the loop: a full request draws the background again and removes the green
    // pixel.
    SctrlInvalidate(t.root.get());
    EXPECT_EQ(t.root->fullRequest, 1);
    EXPECT_NE(QColor(Grab(host).pixel(5, 150)), QColor(0, 0xFF, 0));
}

// A button repaints its whole window (its root's background first); every
// other control must be drawn again over that background, as the mixer's
// faders and read-outs after a click on a mute button.
TEST(SctrlPaint, AButtonsFullRepaintDrawsEveryControlAgain)
{
    KitFolder kit;
    WriteSkin(kit.Path());
    Tree t = BuildTree();
    SctrlHost host(t.root.get());
    Grab(host);
    // The style flag is what this test depends on; without it the checks below would prove nothing
    // about a full repaint.
    ASSERT_TRUE(t.off->style & kSctrlStyleFullRepaint);
    SctrlShowButtonState(t.off, 1);
    EXPECT_EQ(t.root->fullRequest, 1);
    const QImage shot = Grab(host);
    SaveShot(shot, "kit-button-full-repaint.png");
    const QImage thumb = Load(kit, "vf_thumb.bmp");
    // Row 4 + 66 is the thumb's top at the value 0.25 from BuildTree, which nothing here has
    // changed.
    EXPECT_EQ(QColor(shot.pixel(72, 4 + 66)), QColor(thumb.pixel(0, 0))) << "the fader's thumb is gone";
    EXPECT_EQ(QColor(shot.pixel(4, 4)), QColor(Load(kit, "label.bmp").pixel(0, 0))) << "the label is gone";
    EXPECT_EQ(QColor(shot.pixel(4, 24)), QColor(Load(kit, "btn_on.bmp").pixel(0, 0))) << "the other button";
    EXPECT_EQ(QColor(shot.pixel(4, 48)), QColor(Load(kit, "btn_on.bmp").pixel(0, 0))) << "the pressed button";
}

TEST(SctrlPaint, ScrollThumbAndMeterMarks)
{
    int32_t start = 0, end = 0;
    // First track 2 plus 4 visible reaches 6, past the 5 tracks there are, and the thumb still
    // ends inside the 100 pixels.
    SctrlScrollThumb(100, 4, 5, 2, start, end);
    EXPECT_EQ(start, 35);
    EXPECT_EQ(end, 94);
    // With no tracks there is nothing to divide by, and the thumb is empty.
    SctrlScrollThumb(100, 4, 0, 0, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    KitFolder kit;
    WriteSkin(kit.Path());
    Tree t = BuildTree();
    SctrlHost host(t.root.get());
    const QImage off = Load(kit, "meter_off.bmp");
    // A peak not above the value draws no mark.
    t.meter->value = 0.5;
    // The fields are written directly, so the test asks for the repaint itself. Row 13, probed
    // below, lies in rows 12 to 15, which the peak of 0.8 from BuildTree would have marked.
    t.meter->peak = 0.5;
    SctrlInvalidate(t.root.get());
    QImage shot = Grab(host);
    EXPECT_EQ(shot.pixel(213, 4 + 13), off.pixel(3, 13));
    // A horizontal meter: lit part, then the mark at min(p, W - 4).
    t.meter->meterFlags |= kSctrlMeterHorizontal;
    t.meter->value = 0.2;
    t.meter->peak = 1.0;
    SctrlInvalidate(t.root.get());
    shot = Grab(host);
    const QImage on = Load(kit, "meter_on.bmp");
    // The meter is 10 pixels wide: 0.2 lights columns 0 and 1, and the mark starts at min(10, 6) =
    // 6. Columns 1, 4 and 7 therefore fall in the lit part, the gap and the mark.
    EXPECT_EQ(shot.pixel(210 + 1, 5), on.pixel(1, 1));
    EXPECT_EQ(shot.pixel(210 + 4, 5), off.pixel(4, 1));
    EXPECT_EQ(shot.pixel(210 + 7, 5), on.pixel(7, 1));
}

TEST(SctrlPaint, SegmentCaptionUsesOneCellPerCharacter)
{
    // No skin is written here: the caption is drawn in strokes and this tree uses no bitmaps.
    KitFolder kit;
    auto root = NewDialogRoot(80, 30);
    root->zoomMode = 0;
    SctrlControl* clock = SctrlAddControl(root.get(), kSctrlStatic, 10, 5, 50, 20);
    clock->style |= kSctrlStyleSegments;
    SctrlSetText(clock, "12:30", -1, -1);
    SctrlHost host(root.get());
    const QImage shot = Grab(host);
    SaveShot(shot, "kit-segments.png");
    // A COLORREF keeps red in its lowest byte, so 0x96FFFF is red 0xFF, green 0xFF and blue 0x96.
    const QColor pen(0xFF, 0xFF, 0x96); // COLORREF 0x96FFFF
    // Five 10-pixel cells from x = 10; the '1' is the right side of cell 0
    // (x1 = 10 + 8 - 1), the ':' strokes sit in the middle of cell 2.
    EXPECT_EQ(QColor(shot.pixel(17, 10)), pen);
    EXPECT_NE(QColor(shot.pixel(11, 10)), pen) << "a 1 has no left side";
    // Cell 2 covers columns 30 to 39, so the colon is looked for at column 34, a third of the way
    // down: 5 + 6 = row 11.
    EXPECT_EQ(QColor(shot.pixel(34, 5 + 19 / 3)), pen);
    EXPECT_EQ(QColor(shot.pixel(41, 5)), pen) << "the 3's top bar in cell 3";
    EXPECT_EQ(QColor(shot.pixel(51, 15)), pen) << "the 0's left side in cell 4";
}

}  // namespace
}  // namespace vistrel
