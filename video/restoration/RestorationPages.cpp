/*
 * Builds the controls of the four restoration pages and keeps a record for each effect row. Every
 * control that is looked up later carries its id as object name, so the dialog reaches buttons and
 * check boxes by id and the fader rows by effect. The page constructors do all the building
 * through the shared row helpers, and rows that name the same preset box end up with one common
 * list. The pages apply no values themselves; the colours page alone handles an event, turning the
 * chart's message into a callback.
 */
#include "video/restoration/RestorationPages.h"
#include "video/titleeditor/FitComboDropWidth.h"

#include "controls/FarbTafelCtrl.h"
#include "controls/SkinFiles.h"

#include "engine/core/Messages.h"
#include "imaging/RestorationValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vistrel {

namespace {

    // The decimal text of an id is its object name. Naming and lookup both go through here, so
    // they can't drift apart.
    QString Id(int id) { return QString::number(id); }

    // The fader look of the skin on a plain slider: a 4-pixel track in the
    // line colour, the part up to the thumb in the accent, a round-cornered
    // thumb.
    constexpr const char* kFaderStyle
        = "QSlider::groove:horizontal { height: 4px; background: #3B3F45; border-radius: 2px; }"
          "QSlider::sub-page:horizontal { background: #4A9EFF; border-radius: 2px; }"
          "QSlider::add-page:horizontal { background: #3B3F45; border-radius: 2px; }"
          "QSlider::handle:horizontal { width: 12px; height: 16px; margin: -6px 0; border-radius: 3px;"
          " background: #E8E9EB; border: 1px solid #3B3F45; }"
          "QSlider::handle:horizontal:disabled { background: #5E636A; }";

    // The user entry takes its words from the text table; the others carry their own UTF-8 text.
    QString PresetText(const RestorationPreset& preset)
    {
        if (preset.packed == kPresetUser)
            return QString::fromStdString(TableText(kPresetUserText));
        return QString::fromUtf8(preset.text);
    }

    QLabel* Muted(const QString& text, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setStyleSheet(QStringLiteral("color: #9BA1A8;"));
        // Wrapping keeps the long hints of the interlace page from forcing the page wide.
        label->setWordWrap(true);
        return label;
    }

    // A page's column of rows, 12 pixels from its edges.
    QVBoxLayout* PageColumn(QWidget* page, int spacing)
    {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(spacing);
        return column;
    }

    // The grid of a page's fader rows.
    QGridLayout* RowGrid()
    {
        // Made without a parent: the caller must add it to a column, which then takes it over.
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        return grid;
    }

} // namespace

CRestorationPage::CRestorationPage(int templateId, QWidget* parent)
    : QWidget(parent)
    , m_templateId(templateId)
{
    setObjectName(Id(templateId));
    // Four is the largest number of rows a page here adds (saturation, red, green, blue), so the
    // list is not moved while they are built.
    m_rows.reserve(4);
}

// The pointer leads into m_rows and would dangle if a later AddRow made the list grow past its
// reserve. Null when the page has no row for the effect.
RestorationControls* CRestorationPage::Row(int effect)
{
    for (RestorationControls& r : m_rows)
        if (r.effect == effect)
            return &r;
    return nullptr;
}

// The search starts at this page and includes nested widgets, so controls inside a group box are
// found too. Ids are unique only within a page: 1098 and 1088 occur both in the red row and in the
// fine-tuning row, so a search from the dialog could return the wrong one. Null when the id or the
// type doesn't fit.
QPushButton* CRestorationPage::Button(int id) const { return findChild<QPushButton*>(Id(id)); }
QCheckBox* CRestorationPage::Check(int id) const { return findChild<QCheckBox*>(Id(id)); }

// Fills columns 0 to 3 of one grid row. With `presetLine` the row below is used as well, so
// callers must leave it free: a row at 0 with its preset line makes 2 the next free row.
void CRestorationPage::AddRow(QGridLayout* grid, int row, const char* label, int effect, int faderId,
    int numberId, int onId, int presetBox, bool presetLine, bool digitsOnly)
{
    RestorationControls c;
    c.effect = effect;
    c.presetBox = presetBox;
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    c.on = new QCheckBox(QStringLiteral("On"), this);
    c.on->setObjectName(Id(onId));
    grid->addWidget(c.on, row, 1);
    c.fader = new QSlider(Qt::Horizontal, this);
    c.fader->setObjectName(Id(faderId));
    c.fader->setRange(0, kRestoreControlMax);
    c.fader->setValue(0);
    c.fader->setStyleSheet(QString::fromUtf8(kFaderStyle));
    c.fader->setMinimumWidth(160);
    grid->addWidget(c.fader, row, 2);
    c.number = new QLineEdit(this);
    c.number->setObjectName(Id(numberId));
    c.number->setAlignment(Qt::AlignRight);
    c.number->setFixedWidth(44);
    // The pattern admits digits and an empty box but no sign. It limits the characters, not the
    // size of the number: "250" passes although the fader ends at 100.
    if (digitsOnly)
        c.number->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), c.number));
    grid->addWidget(c.number, row, 3);
    if (presetBox) {
        // The first row that names a preset box creates and fills it; later rows find it by id and
        // share the pointer. Red creates the colours box, for example, and green and blue reuse
        // it.
        c.preset = findChild<QComboBox*>(Id(presetBox));
        if (!c.preset) {
            c.preset = new QComboBox(this);
            c.preset->setObjectName(Id(presetBox));
            for (const RestorationPreset& preset : RestorationPresets(presetBox))
                c.preset->addItem(PresetText(preset));
            FitComboDropWidth(c.preset, false);
        }
        // Creating and placing are separate: red creates the colours box unplaced, and blue, the
        // last of the three, puts it under its own fader. One row of each sharing group must pass
        // true, or the box stays outside the layout.
        if (presetLine) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            line->addWidget(new QLabel(QStringLiteral("Preset:"), this));
            line->addWidget(c.preset, 1);
            grid->addLayout(line, row + 1, 2, 1, 2);
        }
    }
    // The record holds plain pointers; the widgets belong to their Qt parents and go with the
    // page.
    m_rows.push_back(c);
}

// An `autoId` of 0 leaves the automatic button out. The stretch keeps "Reset" at the right edge
// either way.
void CRestorationPage::AddBottomRow(QVBoxLayout* column, int autoId, int resetId)
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #3B3F45;"));
    column->addWidget(line);
    auto* row = new QHBoxLayout;
    if (autoId) {
        auto* automatic = new QPushButton(QStringLiteral("Automatic adjustment"), this);
        automatic->setObjectName(Id(autoId));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a number
        // box could then press one of them.
        automatic->setAutoDefault(false);
        row->addWidget(automatic);
    }
    row->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(Id(resetId));
    reset->setAutoDefault(false);
    reset->setMinimumWidth(88);
    row->addWidget(reset);
    column->addLayout(row);
}

CVCBrightnessContrast::CVCBrightnessContrast(QWidget* parent)
    : CRestorationPage(979, parent)
{
    auto* column = PageColumn(this, 12);
    auto* grid = RowGrid();
    AddRow(grid, 0, "Brightness:", kRestoreBrightness, kBrightnessFader, 1095, 1113, kPresetBrightness, true);
    // Each effect takes two grid rows, fader and preset line; rows 2 and 5 stay empty as 12-pixel
    // gaps, which is why the effects start at 0, 3 and 6.
    grid->setRowMinimumHeight(2, 12);
    // The final false leaves out the digits-only validator, so this number box also accepts a
    // minus sign.
    AddRow(grid, 3, "Selective Brightness:", kRestoreSelectiveBrightness, kSelectiveFader, kSelectiveNumber,
        1239, kPresetSelectiveBrightness, true, false);
    grid->setRowMinimumHeight(5, 12);
    AddRow(grid, 6, "Contrast:", kRestoreContrast, kContrastFader, 1096, 1114, kPresetContrast, true);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    column->addStretch(1);
    AddBottomRow(column, kBrightnessAuto, kBrightnessReset);
}

CVCColors::CVCColors(QWidget* parent)
    : CRestorationPage(980, parent)
{
    auto* column = PageColumn(this, 12);
    auto* tint = new QHBoxLayout;
    tint->setSpacing(8);
    auto* on = new QCheckBox(QStringLiteral("On"), this);
    on->setObjectName(Id(kTintOn));
    tint->addWidget(on, 0, Qt::AlignTop);
    tint->addWidget(new QLabel(QStringLiteral("Colors:"), this), 0, Qt::AlignTop);
    m_table = new CFarbTafelCtrl(this);
    m_table->setObjectName(Id(kColourTable));
    // A program folder from before the chart picture gets it from the
    // shipped skin; without the picture the chart shows the page's tone.
    InstallShippedBitmap("FarbTafel.bmp");
    std::unique_ptr<SkinPicture> chart;
    if (LoadBitmapFile("bitmaps\\FarbTafel.bmp", chart, true) && chart)
        m_table->SetPicture(*chart);
    // Must follow SetPicture, as the size comes from the loaded picture. Without one the chart
    // gets 220 x 124, so that it still has an area to click.
    m_table->setFixedSize(m_table->PictureSize().isEmpty() ? QSize(220, 124) : m_table->PictureSize());
    m_table->SetRangeX(-255, 255, 0);
    m_table->SetRangeY(-255, 255, 0);
    m_table->SetValues(0, 0);
    tint->addWidget(m_table, 0, Qt::AlignTop);
    tint->addStretch(1);
    column->addLayout(tint);
    auto* grid = RowGrid();
    // Saturation has a preset box of its own in row 1. Red, green and blue follow without gaps in
    // rows 3 to 5, and their common preset line lands in row 6.
    AddRow(grid, 0, "Saturation:", kRestoreSaturation, kSaturationFader, 1097, 1087, kPresetSaturation, true);
    grid->setRowMinimumHeight(2, 8);
    AddRow(grid, 3, "Red:", kRestoreRed, kRedFader, 1098, 1088, kPresetColours, false);
    AddRow(grid, 4, "Green:", kRestoreGreen, kGreenFader, 1099, 1089, kPresetColours, false);
    AddRow(grid, 5, "Blue:", kRestoreBlue, kBlueFader, 1100, 1090, kPresetColours, true);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);
    column->addStretch(1);
    AddBottomRow(column, kColoursAuto, kColoursReset);
}

// The chart takes x before y, while the tint pair is y first, so the arguments are swapped:
// SetTintPoint(30, -10) sets x = -10 and y = 30.
void CVCColors::SetTintPoint(int first, int second) { m_table->SetValues(second, first); }

// Takes the chart's change message and hands everything else to the base class, which the page
// needs for its normal painting, layout and input.
bool CVCColors::event(QEvent* e)
{
    if (e->type() == ui::MessageEvent::EventType()) {
        auto* message = static_cast<ui::MessageEvent*>(e);
        // The message carries the sender's address in wParam; comparing it keeps a message from
        // another control from being read as a tint move.
        if (message->message == UM_COLORCHART_CHANGED && message->wParam == ui::WPARAM(m_table)) {
            int x = 0, y = 0;
            m_table->GetValues(x, y);
            // The callback may be unset, and calling an empty std::function throws. The swap
            // mirrors SetTintPoint, so a point at x = -10, y = 30 is reported as (30, -10).
            if (onTintMoved)
                onTintMoved(y, x);
            return true;
        }
    }
    return CRestorationPage::event(e);
}

CVCSharpness::CVCSharpness(QWidget* parent)
    : CRestorationPage(978, parent)
{
    auto* column = PageColumn(this, 12);
    auto* grid = RowGrid();
    // Filed under kRestoreSmoothing despite its label, so Row() finds the sharpness controls only
    // by that effect.
    AddRow(grid, 0, "Sharpness:", kRestoreSmoothing, kSharpnessFader, 1190, kSharpnessOn, kPresetSharpness,
        true);
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);

    auto* group = new QGroupBox(QStringLiteral("Fine tuning"), this);
    auto* inner = new QVBoxLayout(group);
    inner->setSpacing(8);
    inner->addWidget(new QLabel(QStringLiteral("Apply sharpness adjustment to:"), group));
    auto* fine = new QGridLayout;
    fine->setHorizontalSpacing(8);
    // Ties the grid to the group, so the controls AddRow puts in it become the group's children.
    // Lookups by id still reach them from the page.
    inner->addLayout(fine);
    column->addWidget(group);
    // The fine-tuning row lives in the group but belongs to this page's
    // rows; its preset is the sharpness box.
    AddRow(fine, 0, "", kRestoreFineTuning, kFineTuningFader, 1098, 1088, kPresetSharpness, false);
    fine->setColumnStretch(2, 1);
    // The three captions share the fader's column in equal parts, aligned left, centre and right,
    // so they sit under the fader's start, middle and end. Grid row 1 is free for them because the
    // fine-tuning row has no preset line.
    auto* ends = new QHBoxLayout;
    auto* planes = Muted(QStringLiteral("only\nplanes"), group);
    auto* whole = Muted(QStringLiteral("the whole\nimage"), group);
    whole->setAlignment(Qt::AlignHCenter);
    auto* edges = Muted(QStringLiteral("only\nedges"), group);
    edges->setAlignment(Qt::AlignRight);
    ends->addWidget(planes, 1);
    ends->addWidget(whole, 1);
    ends->addWidget(edges, 1);
    fine->addLayout(ends, 1, 2);
    column->addStretch(1);
    // The 0 means this page has no automatic adjustment.
    AddBottomRow(column, 0, kSharpnessReset);
}

// Adds no effect rows, so Rows() stays empty and Row() gives null for every effect. Its two
// options are reached through Check() with kInterpolation and kAntiFlicker, and there is no reset
// button either.
CVCInterlace::CVCInterlace(QWidget* parent)
    : CRestorationPage(24135, parent)
{
    auto* column = PageColumn(this, 8);
    auto* interpolation
        = new QCheckBox(QStringLiteral("Enable interpolation for interlaced source data"), this);
    interpolation->setObjectName(Id(kInterpolation));
    column->addWidget(interpolation);
    column->addWidget(
        Muted(QStringLiteral("Choose this option to remove interlace artefacts from your data"), this));
    column->addWidget(
        Muted(QStringLiteral("Moving parts produce interlace artefacts that stike most when a still "
                             "picture is taken from those scenes."),
            this));
    column->addSpacing(24);
    auto* flicker = new QCheckBox(QStringLiteral("Anti flicker filter"), this);
    flicker->setObjectName(Id(kAntiFlicker));
    column->addWidget(flicker);
    column->addWidget(
        Muted(QStringLiteral("Choose this option for still pictures with detailed structures and high "
                             "contrast."),
            this));
    column->addWidget(
        Muted(QStringLiteral("This filter reduces line flickering during TV play-back or such high "
                             "detailed scenes."),
            this));
    column->addStretch(1);
}

} // namespace vistrel
