/*
 * Fills a dialog with labels, radio buttons, edits, lists and buttons at fixed places, without
 * layouts. The build function goes box by box and leaves the repeated work to two helpers: one
 * creates, names and places a single control, the other uses it to make a set of exclusive radio
 * buttons. Nothing is connected and no stored setting is shown here, so the caller has to look the
 * controls up by object name afterwards to wire and fill them. The last steps hide some controls
 * and set the dialog's size.
 */
#include "Dsp/ui/AdvancedSettingsTemplate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vistrel {

namespace {

    // Dialog units in pixels, for the program's dialog font (about twice
    // the units of an 8-point "MS Sans Serif" dialog).
    QRect Units(int x, int y, int w, int h) { return QRect(x * 2, y * 2, w * 2, h * 2); }

    // Works for widgets whose constructor takes a text and a parent, which is why the combo boxes
    // below are set up by hand. A negative id gives an empty object name, for labels and boxes
    // that are not looked up by id.
    template <typename W> W* Make(QWidget& dialog, int id, const char* text, QRect place)
    {
        auto* w = new W(QString::fromUtf8(text), &dialog);
        w->setObjectName(id < 0 ? QString() : QString::number(id));
        w->setGeometry(place);
        return w;
    }

    // Each call makes a button group of its own. The radio buttons are all children of the dialog,
    // so without separate groups Qt would let just one of them be checked in the whole dialog.
    void Radios(QWidget& dialog, std::initializer_list<std::tuple<int, const char*, int, int>> radios, int width = 40)
    {
        auto* group = new QButtonGroup(&dialog);
        for (const auto& [id, text, x, y] : radios)
            group->addButton(Make<QRadioButton>(dialog, id, text, Units(x, y, width, 10)));
    }

} // namespace

void BuildAdvancedSettingsTemplate(QWidget& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Advanced Settings"));
    // The boxes are siblings of the controls drawn inside them, not their parents. lower() moves a
    // box to the bottom of the stack, so that it does not lie over those controls.
    Make<QGroupBox>(dialog, -1, "Analysis parameters", Units(5, 5, 80, 135))->lower();
    Make<QLabel>(dialog, -1, "Analysis precision", Units(10, 20, 31, 25))->setWordWrap(true);
    // The literal ids in the Radios calls repeat kAdv constants of the header, here 160 and 161
    // for kAdvPrecisionNormal and kAdvPrecisionHigh, so both places must change together.
    Radios(dialog, { { 160, "Normal", 45, 21 }, { 161, "High", 45, 30 } });
    Make<QLabel>(dialog, -1, "Analysis accuracy", Units(10, 50, 30, 20))->setWordWrap(true);
    Radios(dialog, { { 326, "Noise", 45, 50 }, { 327, "Tones", 45, 60 } });
    Make<QLabel>(dialog, -1, "Channels", Units(10, 81, 34, 8));
    Radios(dialog, { { 353, "Left ", 45, 80 }, { 354, "Right ", 45, 89 }, { 355, "Both", 45, 99 } });
    Make<QLabel>(dialog, -1, "Analysis time (s)", Units(10, 115, 34, 20))->setWordWrap(true);
    auto* time = new QComboBox(&dialog);
    time->setObjectName(QString::number(kAdvAnalysisTime));
    time->setEditable(true);
    // The number s stands at index s - 1, so 60 is at index 59 and the blank entry added after the
    // loop is at index 60.
    for (int s = 1; s <= 60; ++s)
        time->addItem(QString::number(s));
    time->addItem(QString());
    time->setGeometry(Units(45, 116, 32, 12));

    Make<QGroupBox>(dialog, -1, "Filter parameters", Units(90, 5, 95, 135))->lower();
    Make<QLabel>(dialog, -1, "Precision", Units(100, 20, 34, 8));
    // Test2 is in this exclusive group, but it lies at x = 285, beyond the box's right edge at
    // 185, and is hidden at the end.
    Radios(dialog, { { 363, "Low", 100, 43 }, { 374, "Normal", 100, 54 }, { 373, "High", 100, 64 }, { 362, "Test2", 285, 124 } },
        38);
    Make<QLabel>(dialog, -1, "Precision real time", Units(140, 13, 42, 15))->setWordWrap(true);
    Radios(dialog, { { 400, "Test", 140, 34 }, { 401, "Low", 140, 44 }, { 402, "Normal", 140, 54 },
                       { 403, "High", 140, 64 }, { 379, "Test1", 277, 124 } });
    Make<QLabel>(dialog, -1, "max. range (dB)", Units(95, 85, 44, 15))->setWordWrap(true);
    Make<QLineEdit>(dialog, kAdvMaxRange, "", Units(140, 85, 30, 12));
    Make<QLabel>(dialog, -1, "min. range (dB)", Units(95, 100, 44, 15))->setWordWrap(true);
    Make<QLineEdit>(dialog, kAdvMinRange, "", Units(140, 100, 30, 12));
    Make<QLabel>(dialog, -1, "Threshold (dB)", Units(95, 120, 44, 15))->setWordWrap(true);
    Make<QLineEdit>(dialog, kAdvThreshold, "", Units(140, 120, 30, 12));

    Make<QGroupBox>(dialog, -1, "Draw settings", Units(190, 5, 75, 80))->lower();
    Make<QLabel>(dialog, -1, "Draw grid", Units(200, 20, 30, 20))->setWordWrap(true);
    Radios(dialog, { { 358, "Off", 235, 20 }, { 359, "On", 235, 30 } }, 28);
    Make<QLabel>(dialog, -1, "Curve numbers", Units(200, 45, 32, 20))->setWordWrap(true);
    Radios(dialog, { { 360, "1", 235, 45 }, { 361, "2", 235, 55 }, { 159, "3", 235, 65 } }, 28);
    Make<QGroupBox>(dialog, -1, "Dynamic filter mode", Units(190, 90, 75, 50))->lower();
    Make<QLabel>(dialog, -1, "Direct", Units(197, 101, 40, 8));
    Make<QLabel>(dialog, -1, "Circle/direct", Units(197, 111, 42, 8));
    Make<QLabel>(dialog, -1, "Circle", Units(197, 121, 40, 8));
    Radios(dialog, { { 375, "1", 240, 100 }, { 376, "2", 240, 110 }, { 377, "3", 240, 120 }, { 378, "4", 309, 127 } },
        22);
    Make<QLabel>(dialog, -1, "Resolution", Units(275, 10, 40, 8));
    auto* resolution = new QComboBox(&dialog);
    resolution->setObjectName(QString::number(kAdvResolution));
    // Doubling gives eight entries from 256 to 32768; index i stands for 256 << i, so 2048 is at
    // index 3.
    for (int n = 256; n <= 32768; n *= 2)
        resolution->addItem(QString::number(n));
    resolution->setGeometry(Units(275, 25, 49, 12));
    Make<QPushButton>(dialog, kAdvSaveSetup, "&Save setup...", Units(275, 50, 50, 14));
    Make<QPushButton>(dialog, kAdvLoadSetup, "&Load setup...", Units(275, 70, 50, 14));
    auto* ok = Make<QPushButton>(dialog, 1, "OK", Units(275, 95, 50, 14));
    ok->setDefault(true);
    Make<QPushButton>(dialog, 2, "Cancel", Units(280, 113, 50, 14));
    auto* actualize = Make<QPushButton>(dialog, kAdvActualize, "Actualize", Units(280, 120, 50, 14));
    actualize->setEnabled(false);
    for (int id : { kAdvHiddenEdit336, kAdvHiddenEdit365 }) {
        auto* edit = Make<QLineEdit>(dialog, id, "", Units(285, 125, 30, 12));
        edit->setEnabled(false);
        // A child hidden explicitly stays hidden when its dialog is shown, so no later call is
        // needed; the loop below relies on this too.
        edit->hide();
    }
    // Hidden as the template has them.
    for (int id : { 1, 2, kAdvActualize, kAdvFilterTest2, kAdvRealtimeTest1, kAdvMorph4 })
        if (QWidget* w = dialog.findChild<QWidget*>(QString::number(id)))
            w->hide();
    // 337 by 141 units are 674 by 282 pixels; with the 4 added each way the dialog is 678 by 286.
    dialog.resize(Units(0, 0, 337, 141).size() + QSize(4, 4));
}

} // namespace vistrel
