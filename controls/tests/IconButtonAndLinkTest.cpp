/*
 * Tests an icon button and a link label, both by their state and by the pixels they draw. Clicks
 * on the link go to a recording opener and refusals to recorded message boxes, so nothing leaves
 * the test and both can be counted. The last test puts the two widgets on a dark panel, saves the
 * picture and measures the ink in the saved file. Its limits follow from the positions given to
 * the widgets, so moving one means working them out again.
 */
#include "controls/OwnerDrawnButton.h"
#include "controls/StaticUrl.h"

#include "controls/tests/RecordingOpener.h"
#include "controls/tool/tests/ToolTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using namespace ui;

// Filled to the edges, so that the first and last icon pixels can be tested by colour.
QIcon RedIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

TEST(OwnerDrawnButtonTest, TheIconIsCentredAndNeedsTheIconStyle)
{
    EXPECT_EQ(COwnerDrawnButton::IconOrigin({ 24, 24 }), QPoint(4, 4));
    // The space left is halved and rounded up: (24 - 16) / 2 = 4, and (23 - 16) / 2 = 3.5 also
    // gives 4.
    EXPECT_EQ(COwnerDrawnButton::IconOrigin({ 23, 23 }), QPoint(4, 4));
    testing::ToolOwner owner;
    auto* button = new COwnerDrawnButton(&owner);
    button->setGeometry(10, 10, 24, 24);
    button->SetIcon(RedIcon());
    // Without the icon style SetIcon does not take the icon, so the style has to be set first.
    EXPECT_FALSE(button->HasIcon());
    button->SetStyle(kOwnerDrawnBorder | kOwnerDrawnIcon);
    button->SetIcon(RedIcon());
    EXPECT_TRUE(button->HasIcon());
    owner.show();
    const QImage shot = button->grab().toImage();
    EXPECT_EQ(shot.pixelColor(4, 4), QColor(Qt::red));
    // The icon covers 4 to 4 + 16 - 1 = 19, so 19 is its last pixel and 20 is button face again.
    EXPECT_EQ(shot.pixelColor(19, 19), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(20, 20), QColor(Qt::red));
    // The raised border: highlight above, shadow below.
    EXPECT_EQ(shot.pixel(10, 0), button->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(shot.pixel(10, 23), button->palette().color(QPalette::Dark).rgb());
}

class StaticUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link = new CStaticUrl(&owner);
        link->setGeometry(10, 10, 200, 16);
        owner.show();
    }
    testing::ToolOwner owner;
    ScriptedRequesters requesters;
    testing::RecordingOpener opener;
    CStaticUrl* link = nullptr;
};

TEST_F(StaticUrlTest, AClickOpensAnHttpAddressAndNothingElse)
{
    link->SetUrl("https://www.example.org/vistrel?a=1&b=2");
    // SetUrl also makes the address the window text. SetLabel then changes what is shown, but the
    // click still opens the address.
    EXPECT_EQ(link->windowTitle().toStdString(), "https://www.example.org/vistrel?a=1&b=2");
    link->SetLabel("Our web site");
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opener.opened, std::vector<std::string>({ "https://www.example.org/vistrel?a=1&b=2" }));
    EXPECT_TRUE(requesters.Shown().empty());

    // Four other schemes and an empty address: each click brings up one box and opens nothing, so
    // the opener still holds only the first address.
    for (const char* address : { "file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "ftp://x.org", "" }) {
        link->SetUrl(address);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(opener.opened.size(), 1u);
    ASSERT_EQ(requesters.Shown().size(), 5u);
    for (const auto& shown : requesters.Shown())
        EXPECT_EQ(shown.text, kStaticUrlError);

    // With no address the window text is opened.
    auto* plain = new CStaticUrl(&owner);
    plain->setWindowTitle("http://example.com/");
    plain->setGeometry(10, 40, 200, 16);
    plain->show();
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opener.opened.back(), "http://example.com/");
}

TEST_F(StaticUrlTest, HoverTurnsTheLinkMagentaAndLeavingTurnsItBlue)
{
    link->SetLabel("Hover me");
    testing::Hover(*link, QPoint(5, 5));
    EXPECT_TRUE(link->IsHovering());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    // One pixel of exactly this colour is enough; blended text edges do not count.
    auto inkOf = [&](const QColor& c) {
        const QImage shot = link->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == c)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkOf(QColor(255, 0, 255)));
    // The link is 200 pixels wide, so x = 300 lies outside it and ends the hover.
    testing::Hover(*link, QPoint(300, 5));
    EXPECT_FALSE(link->IsHovering());
    EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(inkOf(QColor(0, 0, 255)));
    EXPECT_FALSE(inkOf(QColor(255, 0, 255)));
}

TEST(IconButtonAndLinkScreenshot, Both)
{
    testing::ToolOwner owner;
    owner.resize(240, 48);
    owner.setAutoFillBackground(true);
    // The dialog look: a raised control face on the panel; the link stands
    // on a light strip as in the about box.
    QPalette look = owner.palette();
    look.setColor(QPalette::Button, QColor("#303338"));
    look.setColor(QPalette::Light, QColor("#3A3E44"));
    look.setColor(QPalette::Dark, QColor("#1F2124"));
    owner.setPalette(look);
    auto* strip = new QWidget(&owner);
    // The link is a child of this strip, so its place on the panel is the sum of both: 44 + 6 = 50
    // across and 12 + 5 = 17 down.
    strip->setGeometry(44, 12, 184, 24);
    strip->setAutoFillBackground(true);
    QPalette paper = strip->palette();
    paper.setColor(QPalette::Window, QColor("#E8E9EB"));
    strip->setPalette(paper);
    auto* button = new COwnerDrawnButton(&owner);
    button->setGeometry(12, 12, 24, 24);
    button->SetStyle(kOwnerDrawnBorder | kOwnerDrawnIcon);
    QPixmap glyph(16, 16);
    // A new pixmap has undefined content, so it is cleared before the triangle is painted.
    glyph.fill(Qt::transparent);
    {
        // The painter ends with this block, before the pixmap is turned into an icon.
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor("#E8E9EB"));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({ QPointF(5, 3), QPointF(13, 8), QPointF(5, 13) }));
    }
    button->SetIcon(QIcon(glyph));
    auto* link = new CStaticUrl(strip);
    link->setGeometry(6, 5, 170, 16);
    link->SetUrl("https://www.example.org/");
    link->SetLabel("www.example.org");
    owner.show();
    const std::string path = testing::SaveScreenshot(owner, "icon-button-and-link.png");
    // The saved file is read back, so the checks below hold for the picture a person would open.
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull());

    // What a person checks in the picture. The icon's triangle (points 5..13
    // across and 3..13 down in its 16 pixels) stands in the middle of the
    // 24-pixel button, so at 21..29 and 19..29 on the panel.
    QRect glyphInk;
    // Only the button's 24 x 24 pixels are searched. The triangle has a grey value of about 233
    // and the button face about 51, so 180 separates them and drops faint edge pixels.
    for (int y = 12; y < 36; ++y)
        for (int x = 12; x < 36; ++x)
            if (qGray(shot.pixel(x, y)) > 180)
                glyphInk |= QRect(x, y, 1, 1);
    ASSERT_FALSE(glyphInk.isEmpty()) << "no icon drawn";
    // Panel position, icon origin and triangle corner add up: 12 + 4 + 5 = 21 across and 12 + 4 +
    // 3 = 19 down.
    EXPECT_NEAR(glyphInk.left(), 21, 1);
    EXPECT_NEAR(glyphInk.top(), 19, 1);
    // The tips are thin: their edge pixels are only partly covered.
    EXPECT_GE(glyphInk.right(), 26);
    EXPECT_LE(glyphInk.right(), 29);
    EXPECT_GE(glyphInk.bottom(), 27);
    EXPECT_LE(glyphInk.bottom(), 29);
    // The link: its text in blue from the link's left edge on the light
    // strip, and under it a blue line as long as the text.
    const QRect linkPlace(44 + 6, 12 + 5, 170, 16);
    QRect linkInk;
    int longestRun = 0;
    for (int y = linkPlace.top(); y <= linkPlace.bottom(); ++y) {
        int run = 0;
        for (int x = linkPlace.left(); x <= linkPlace.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Takes in blended pixels that are at least about half blue: halfway between the strip
            // and pure blue, red is 116, just under 120.
            const bool blue = c.blue() > 200 && c.red() < 120 && c.green() < 120;
            if (blue)
                linkInk |= QRect(x, y, 1, 1);
            // A gap sets the run back to zero and each row starts afresh, so the longest run is
            // the underline and not the sum of separate letters.
            run = blue ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    ASSERT_FALSE(linkInk.isEmpty()) << "no blue text";
    EXPECT_LE(linkInk.left() - linkPlace.left(), 2);
    EXPECT_GT(linkInk.width(), 60) << "\"www.example.org\" is wider than 60 pixels";
    EXPECT_GE(longestRun, linkInk.width() - 2) << "the underline runs under the whole text";
    // Near the link's right end, beyond the text, the strip must show through: the label paints no
    // background of its own colour there.
    EXPECT_EQ(shot.pixelColor(linkPlace.right() - 2, linkPlace.top() + 1), QColor("#E8E9EB")) << "the strip";
}

}  // namespace
}  // namespace vistrel

