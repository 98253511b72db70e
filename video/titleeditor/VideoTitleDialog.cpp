/*
 * Lets the user edit one title object in place: text, font, colour, placement, preset and length
 * go straight into the object, and a copy taken at opening lets Cancel put them back. A text
 * change sets m_dirty and starts a short timer; RefreshTitlePreview then stores the control's text
 * in the record, renders the title and draws a frame. While m_updating is set, the dialog's own
 * changes to its controls neither mark the text dirty nor refresh the preview. Deleting only marks
 * the record and closes the dialog; removing the object is left to the caller.
 */
#include "video/titleeditor/VideoTitleDialog.h"
#include "video/titleeditor/FitComboDropWidth.h"

#include "controls/QV_Fader.h"
#include "controls/RichEditCtrlEx.h"
#include "controls/SkinFiles.h"
#include "controls/SkinPicture.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Requesters.h"
#include "video/FrameRenderer.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"
#include "video/titles/RichText.h"
#include "video/titles/TitlePresetList.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"
#include "video/titles/ShippedTitles.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>
#include <filesystem>

namespace vistrel {

namespace {

    // Each text change restarts this single-shot delay, so fast typing is rendered once, 50 ms
    // after the last change.
    constexpr int kChangeTimerMs = 50;
    // Placements of 0 to 1 map to fader positions 0 to 1000; WindowProc turns them back with the
    // factor 0.001, so the two must change together.
    constexpr int kFaderRange = 1000;

    // A COLORREF keeps red in its lowest byte: 0xFF8040 gives red 64, green 128 and blue 255.
    QColor ToQColor(win::COLORREF c) { return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)); }

    QPixmap Swatch(win::COLORREF colour, QSize size)
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x3B, 0x3F, 0x45), 1));
        if (colour == win::COLORREF(-1)) {
            // No single colour: the selection is mixed or automatic.
            p.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp
            // with antialiasing.
            p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2, 2);
            p.drawLine(QPointF(2, size.height() - 2), QPointF(size.width() - 2, 2));
        } else {
            p.setBrush(ToQColor(colour));
            p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2, 2);
        }
        return pixmap;
    }

} // namespace

// While this is set, reject() treats Cancel as deleting the title. The dialog reads the flag but
// does not clear it, so whoever sets it must also reset it.
bool& TitleInsertingFlag()
{
    static bool s_inserting = false;
    return s_inserting;
}

// Asks the next dialog to start from the settings of the last accepted title. The constructor
// clears it, so it works for one opening.
bool& NewTitleFlag()
{
    static bool s_new = false;
    return s_new;
}

// The object must not be null, as it is used without a check; a null project is allowed and then
// the rate is 44100. The order matters: controls first, then the last settings, then the copy for
// Cancel, and the preview only when everything is filled in.
CVideoTitle::CVideoTitle(PlayListEntry* object, ProjektInfo* project, QWidget* parent)
    : CMyBeautyDialog(kTitleEditorTemplate, parent)
    , m_object(object)
    , m_project(project)
{
    setWindowTitle("Title editor");
    m_rate = project && project->rate > 0 ? project->rate : 44100;
    m_labelFont = QFont("Liberation Sans");
    m_labelFont.setPixelSize(11);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeTimerMs);
    QObject::connect(&m_changeTimer, &QTimer::timeout, this, [this] { FlushTextChange(); });
    QObject::connect(&m_testTimer, &QTimer::timeout, this, [this] { OnTestTimer(); });

    // OnInitDialog.
    m_updating = true;
    Layout();
    if (NewTitleFlag()) {
        if (LastTitleSettingsValid())
            ApplyPresetToTitle(m_object, LastTitleSettings(), true);
        NewTitleFlag() = false;
    }
    // Taken after the last settings were applied, so Cancel returns to the title with those
    // settings, and before the smooth-text bit is set below, so Cancel also restores that bit as
    // it was.
    m_saved = SaveTitleEditorState(*m_object);
    // The limit depends on the start positions and the rate, not on the present length, so it is
    // computed once.
    m_spinMaximum = MaxTitleSeconds(*m_object, m_rate);
    m_spinPosition = std::max(TitleLengthSeconds(*m_object, m_rate), 0);
    m_lengthEdit->setText(QString::number(m_spinPosition));
    VideoFlags(*m_object) |= kTitleSmoothText;
    m_initialised = true;
    m_testButton->setEnabled(true);
    // Loading the text makes the control report a change, but OnTextChanged returns early while
    // m_updating is set, so opening the editor does not mark the title dirty.
    ShowTitle();
    FillPresetCombo();
    m_updating = false;
    // The refreshes asked for during filling were held back by m_updating; this one call draws the
    // frame at the middle of the title.
    RefreshTitlePreview(true, false, true);
    UpdateFontAndColourControls();
}

CVideoTitle::~CVideoTitle() = default;

// Builds the controls at fixed pixel positions and connects their signals. It must run before
// anything that uses the members it creates, such as ShowTitle, SetTitlePlacement or
// FillPresetCombo.
void CVideoTitle::Layout()
{
    resize(354, 535);
    auto label = [&](const char* text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, this);
        l->setFont(m_labelFont);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto line = [&](int x, int y, int w, int h) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        f->setGeometry(x, y, w, h);
        f->setStyleSheet("background: #3B3F45; border: none;");
    };
    auto* outer = new QFrame(this);
    outer->setGeometry(3, 3, 342, 474);
    outer->setStyleSheet("QFrame { border: 1px solid #3B3F45; border-radius: 4px; }");
    auto* textFrame = new QFrame(this);
    textFrame->setGeometry(10, 25, 328, 255);
    textFrame->setStyleSheet("QFrame { background: #25272B; border: 1px solid #3B3F45; border-radius: 4px; }");
    label("Insert title text:", 10, 9, 328, 16);

    // The placement faders, from the skin's fader pictures.
    LoadSkinBitmap("Faders", m_faderTracks, false);
    LoadSkinBitmap("FaderThumbs", m_faderThumbs, false);
    win::RECT trackH {}, trackV {};
    ReadSkinRect("FADERS", "TRACK_H", trackH);
    ReadSkinRect("FADERS", "TRACK_V", trackV);
    m_horizontal = new QV_Fader(this);
    m_horizontal->setObjectName("798");
    m_horizontal->setGeometry(28, 27, 292, 16);
    m_horizontal->Create(kTitleHorizontalFader, kFaderRange, 500, 500, this, m_faderTracks.get(), m_faderThumbs.get(),
        kFaderHorizontal, trackH.left, trackH.top, trackH.right, trackH.bottom, 12, 16);
    m_vertical = new QV_Fader(this);
    m_vertical->setObjectName("797");
    m_vertical->setGeometry(12, 43, 16, 219);
    m_vertical->Create(kTitleVerticalFader, kFaderRange, 500, 500, this, m_faderTracks.get(), m_faderThumbs.get(),
        0, trackV.left, trackV.top, trackV.right, trackV.bottom, 16, 12);

    m_text = new CRichEditCtrlEx;
    m_text->Create(ES_MULTILINE | WS_VISIBLE | WS_CHILD, win::RECT { 28, 43, 28 + 308, 43 + 235 }, this,
        kTitleTextControl);
    m_text->setObjectName("781");
    QObject::connect(m_text, &QTextEdit::textChanged, this, [this] { OnTextChanged(); });
    QObject::connect(m_text, &QTextEdit::selectionChanged, this, [this] { OnSelectionChanged(); });

    label("Properties", 11, 286, 80, 15)->setStyleSheet("font-weight: bold;");
    line(93, 293, 245, 2);
    label("Presets:", 11, 311, 80, 15);
    m_presets = new QComboBox(this);
    m_presets->setGeometry(93, 308, 245, 25);
    m_presets->setObjectName("799");
    m_presets->setFont(m_labelFont);
    m_presets->setMaxVisibleItems(8);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so selecting
    // the matching entry in FillPresetCombo does not apply that preset to the title.
    QObject::connect(m_presets, &QComboBox::activated, this, [this](int index) { OnPresetChosen(index); });

    label("Font:", 94, 342, 60, 15);
    m_fontButton = new QPushButton("Font...", this);
    m_fontButton->setGeometry(155, 339, 183, 21);
    m_fontButton->setFont(m_labelFont);
    QObject::connect(m_fontButton, &QPushButton::clicked, this, [this] { OnFont(); });

    label("Text color:", 94, 376, 60, 15);
    m_colourButton = new QPushButton(this);
    m_colourButton->setGeometry(155, 373, 51, 21);
    m_colourButton->setIconSize(QSize(35, 11));
    QObject::connect(m_colourButton, &QPushButton::clicked, this, [this] { OnColour(); });

    label("Title length:", 94, 409, 60, 15);
    m_lengthEdit = new QLineEdit(this);
    m_lengthEdit->setGeometry(155, 407, 37, 20);
    m_lengthEdit->setFont(m_labelFont);
    m_lengthEdit->setObjectName("1064");
    // Digits only, but the field may be empty or hold a number too large for 64 bits;
    // OnLengthEdited deals with both.
    m_lengthEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_lengthEdit));
    // textEdited is not sent for setText. OnLengthEdited can therefore correct the field without
    // calling itself, and StepLength has to call it explicitly.
    QObject::connect(m_lengthEdit, &QLineEdit::textEdited, this, [this] { OnLengthEdited(); });
    m_spinUp = new QToolButton(this);
    m_spinUp->setArrowType(Qt::UpArrow);
    m_spinUp->setGeometry(192, 407, 14, 10);
    QObject::connect(m_spinUp, &QToolButton::clicked, this, [this] { StepLength(1); });
    m_spinDown = new QToolButton(this);
    m_spinDown->setArrowType(Qt::DownArrow);
    m_spinDown->setGeometry(192, 417, 14, 10);
    QObject::connect(m_spinDown, &QToolButton::clicked, this, [this] { StepLength(-1); });
    label("Sec", 210, 409, 60, 15);

    line(10, 437, 328, 2);
    m_testButton = new QPushButton(m_testCaption, this);
    m_testButton->setGeometry(260, 446, 78, 21);
    m_testButton->setObjectName("189");
    m_testButton->setFont(m_labelFont);
    // One button starts and stops the test: with startTest set, a running test is ended instead of
    // begun again.
    QObject::connect(m_testButton, &QPushButton::clicked, this, [this] { RefreshTitlePreview(true, true, false); });

    auto* erase = new QPushButton("Delete title", this);
    erase->setGeometry(4, 484, 80, 21);
    erase->setObjectName("166");
    erase->setFont(m_labelFont);
    QObject::connect(erase, &QPushButton::clicked, this, [this] { OnDeleteTitle(); });
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(170, 483, 85, 22);
    ok->setObjectName("1");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    cancel->setGeometry(260, 483, 85, 22);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    PlaceControlsInClient();
}

// Black needs its bit; a title with neither background bit gets white.
win::COLORREF CVideoTitle::KeyBackground() const
{
    return (VideoFlags(*m_object) & kTitleBlackBackground) ? 0x000000 : 0xFFFFFF;
}

// Brings the record and the object's flags into the controls. It asks for a refresh through
// SetTitlePlacement, which does nothing while the constructor has m_updating set.
void CVideoTitle::ShowTitle()
{
    if (const TitleRecord* r = TitleOf(m_object))
        SetTitlePlacement(r->placementY, r->placementX, true);
    // Makes the preview draw the project's whole video frame; without this, or without a project,
    // the object is drawn alone.
    m_wholeFrame = true;
    LoadTitleText(m_object, *m_text->document());
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, ToQColor(KeyBackground()));
    // The subtraction gives the opposite colour: black text on white, white text on black.
    palette.setColor(QPalette::Text, ToQColor(0xFFFFFF - KeyBackground()));
    m_text->setPalette(palette);
    m_text->setStyleSheet(QString("QTextEdit { background: %1; border: none; }").arg(ToQColor(KeyBackground()).name()));
    m_text->setLineWrapMode(m_object->titleWord & kTitleSingleLine ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}

// Rescans the title folder and lists its presets, selecting the one whose path equals the object's
// media file, without regard to case. With no media file nothing is matched, and if several paths
// match, the last one stays selected.
void CVideoTitle::FillPresetCombo()
{
    m_presets->clear();
    ScanTitlePresetFolder(TitleFolder(), true);
    QString const own = m_object->sourceProjekt ? QString::fromUtf8(m_object->sourceProjekt->mediaFile) : QString();
    int const count = TitlePresetCount();
    for (int i = 0; i < count; ++i) {
        CTitlePreset const p = GetTitlePreset(i);
        // The preset's index travels as item data, and OnPresetChosen reads it from there rather
        // than relying on the row.
        m_presets->addItem(QString::fromStdString(p.description), i);
        if (!own.isEmpty() && QString::fromStdString(p.path).compare(own, Qt::CaseInsensitive) == 0)
            m_presets->setCurrentIndex(m_presets->count() - 1);
    }
    // Must follow the filling, since the width and the visible rows are computed from the entries;
    // with entries present it replaces the limit of 8 rows set in Layout.
    FitComboDropWidth(m_presets, true);
}

// A value outside 0 to 1 leaves that axis as it is, so one axis can be set alone. The faders are
// then positioned from the record, not from the arguments, so they show what was really stored.
void CVideoTitle::SetTitlePlacement(double vertical, double horizontal, bool refresh)
{
    TitleRecord* r = TitleOf(m_object);
    if (!r)
        return;
    if (vertical >= 0 && vertical <= 1)
        r->placementY = float(vertical);
    if (horizontal >= 0 && horizontal <= 1)
        r->placementX = float(horizontal);
    m_vertical->SetPos(int(r->placementY * kFaderRange), true, false);
    // The horizontal fader runs the other way: a placementX of 0.25 puts it at 750, and WindowProc
    // gets back 1 - 0.75 = 0.25.
    m_horizontal->SetPos(int((1.0 - r->placementX) * kFaderRange), true, false);
    if (refresh)
        RefreshTitlePreview(true, false, false);
}

// Ends the test run by resetting timer, flag and caption together; without a running test it
// returns at once, so handlers can call it freely.
void CVideoTitle::StopEditorPreview()
{
    if (!m_testing)
        return;
    m_testTimer.stop();
    m_testing = false;
    m_testButton->setText(m_testCaption);
}

// The central step after an edit: ends a running test, renders the title if its text changed, then
// starts a test or draws one still frame. With `middle` the whole-frame picture is taken at the
// middle of the title, otherwise at its start.
void CVideoTitle::RefreshTitlePreview(bool /*render*/, bool startTest, bool middle)
{
    if (m_updating || !m_initialised)
        return;
    if (startTest && m_testing) {
        StopEditorPreview();
        return;
    }
    StopEditorPreview();
    if (m_dirty) {
        MoveTitleToClonedProject(m_object);
        StoreTitleText(m_object, *m_text->document());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QTextDocument& scratch = TitleScratchDocument();
        // The scratch document is loaded from the record just stored, so the picture is made from
        // the saved form of the text and not from the control's document.
        LoadTitleText(m_object, scratch);
        bool const rendered = RenderTitleToDIB(scratch, m_object, 0, 0) != 0;
        QApplication::restoreOverrideCursor();
        // m_dirty stays set after a failed rendering, so the next refresh tries again; no frame is
        // drawn and no test starts.
        if (!rendered)
            return;
        m_dirty = false;
    }
    if (startTest) {
        m_testFrame = 0;
        double const rate = Video().ProgramFrameRate();
        // A rate of 25 gives a tick every 40 ms; a rate of 0 or less is replaced by 25 to avoid
        // dividing by it.
        m_testTimer.start(int(std::lround(1000.0 / (rate > 0 ? rate : 25.0))));
        m_testing = true;
        m_testButton->setText(m_stopCaption);
        return;
    }
    // The sum is formed in 64 bits because two large 32-bit positions could overflow; start 0 and
    // end 220500 give 110250. DrawObjectPreview below takes a position counted from the object's
    // start instead.
    if (m_wholeFrame && m_project)
        RenderVideoFrame(m_project, middle ? int32_t((int64_t(m_object->start) + m_object->end) / 2) : m_object->start);
    else
        DrawObjectPreview(m_object, (m_object->end - m_object->start) / 2, 0);
}

void CVideoTitle::OnTestTimer()
{
    // Each step is 1/25 second in samples, and the 12 rounds to the nearest one. At 44100, step 1
    // is 44112 / 25 = 1764 samples after the start. Counting steps instead of adding up rounded
    // lengths keeps errors from growing.
    int64_t const t = m_object->start + (int64_t(m_testFrame) * m_rate + 12) / 25;
    if (t < m_object->end) {
        ++m_testFrame;
        if (m_wholeFrame && m_project)
            RenderVideoFrame(m_project, int32_t(t));
        else
            DrawObjectPreview(m_object, int32_t(t - m_object->start), 0);
        return;
    }
    // Past the end, this call stops the test and puts the still frame at the title's start back.
    RefreshTitlePreview(true, false, false);
}

// A paragraph can hold soft line breaks, so each block is split again at the line separator; the
// first of these lines with visible text gives m_name.
void CVideoTitle::MakeTitleName()
{
    std::vector<std::string> lines;
    for (QTextBlock b = m_text->document()->begin(); b.isValid(); b = b.next())
        for (const QString& l : b.text().split(QChar::LineSeparator))
            lines.push_back(l.toStdString());
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function.
    m_name = vistrel::MakeTitleName(lines);
}

// Shows the format of the current selection on the two buttons. It must also be called after
// m_updating is cleared, because selection changes made before that are ignored here.
void CVideoTitle::UpdateFontAndColourControls()
{
    if (m_updating)
        return;
    CHARFORMAT2 format {};
    m_text->GetSelectionCharFormat2(format);
    // -1 stands for no single colour: either the text uses the automatic colour or the control
    // reported none for the selection. Swatch draws it as an empty box with a line, and OnColour
    // then starts from white.
    m_colour = (format.dwEffects & CFE_AUTOCOLOR) || !(format.dwMask & CFM_COLOR) ? win::COLORREF(-1) : format.crTextColor;
    m_colourButton->setIcon(Swatch(m_colour, m_colourButton->iconSize()));
    QFont shown = m_labelFont;
    shown.setItalic((format.dwEffects & CFE_ITALIC) != 0);
    shown.setBold((format.dwEffects & CFE_BOLD) != 0);
    m_fontButton->setFont(shown);
    // yHeight is in twentieths of a point, so 720 shows as 36.
    m_fontButton->setText(QString("%1, %2").arg(QString::fromUtf8(format.szFaceName)).arg(format.yHeight / 20));
}

// Widens an empty selection to the whole text, so that a font or colour chosen with just a caret
// applies to all of it. A partial selection is left alone. The callers save the cursor first and
// put it back afterwards.
void CVideoTitle::SelectWholeTextWhenNoneOrAll()
{
    QTextCursor c = m_text->textCursor();
    // characterCount includes the closing paragraph mark: "abc" counts 4, so the length is 3.
    int const length = m_text->document()->characterCount() - 1;
    if (!c.hasSelection() || (c.selectionStart() == 0 && c.selectionEnd() >= length)) {
        c.select(QTextCursor::Document);
        m_text->setTextCursor(c);
    }
}

// A change ends a running test even when the dialog itself made it; only a change outside
// m_updating marks the title dirty and starts the delay.
void CVideoTitle::OnTextChanged()
{
    StopEditorPreview();
    if (m_updating)
        return;
    m_dirty = true;
    m_changeTimer.start();
}

void CVideoTitle::FlushTextChange()
{
    m_changeTimer.stop();
    RefreshTitlePreview(true, false, true);
}

void CVideoTitle::OnSelectionChanged()
{
    StopEditorPreview();
    UpdateFontAndColourControls();
}

void CVideoTitle::OnFont()
{
    StopEditorPreview();
    QTextCursor const saved = m_text->textCursor();
    SelectWholeTextWhenNoneOrAll();
    CHARFORMAT2 format {};
    m_text->GetSelectionCharFormat2(format);
    QFont initial(QString::fromUtf8(format.szFaceName));
    // Without a usable height in the selection the font dialog opens at 36 points.
    initial.setPointSizeF(format.yHeight > 0 ? format.yHeight / 20.0 : 36.0);
    initial.setItalic(format.dwEffects & CFE_ITALIC);
    initial.setBold(format.dwEffects & CFE_BOLD);
    initial.setUnderline(format.dwEffects & CFE_UNDERLINE);
    initial.setStrikeOut(format.dwEffects & CFE_STRIKEOUT);
    QFontDialog dialog(initial, this);
    if (RunDialog(dialog) == QDialog::Accepted) {
        QFont const chosen = dialog.selectedFont();
        CHARFORMAT2 set {};
        // The mask lists what is written, so these six attributes replace the old ones throughout
        // the selection while its colour stays.
        set.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_FACE | CFM_SIZE;
        // Weights above normal, such as medium or semi-bold, are stored as bold, because the
        // format has just the one bit.
        set.dwEffects = (chosen.weight() > QFont::Normal ? CFE_BOLD : 0) | (chosen.italic() ? CFE_ITALIC : 0)
            | (chosen.underline() ? CFE_UNDERLINE : 0) | (chosen.strikeOut() ? CFE_STRIKEOUT : 0);
        // At most 31 bytes are copied, which leaves the zero from the initialisation to end the
        // name.
        QByteArray const face = chosen.family().toUtf8().left(31);
        std::copy(face.begin(), face.end(), set.szFaceName);
        set.yHeight = win::LONG(std::lround(chosen.pointSizeF() * 20));
        m_text->SetSelectionCharFormat2(set);
        m_dirty = true;
        RefreshTitlePreview(true, false, true);
        UpdateFontAndColourControls();
    }
    // The user's selection comes back whether the dialog was accepted or cancelled.
    m_text->setTextCursor(saved);
    m_text->setFocus();
}

void CVideoTitle::OnColour()
{
    win::COLORREF colour = m_colour == win::COLORREF(-1) ? 0xFFFFFF : m_colour;
    if (!ui::ShowColorDialog(colour))
        return;
    m_colour = colour;
    // Comes after the colour dialog, so cancelling that dialog leaves a running test alone.
    StopEditorPreview();
    QTextCursor const saved = m_text->textCursor();
    SelectWholeTextWhenNoneOrAll();
    CHARFORMAT2 set {};
    set.dwMask = CFM_COLOR;
    set.crTextColor = colour;
    m_text->SetSelectionCharFormat2(set);
    m_dirty = true;
    m_text->setTextCursor(saved);
    m_text->setFocus();
    RefreshTitlePreview(true, false, true);
    UpdateFontAndColourControls();
}

// Writes the typed length into the object at once; no new rendering is needed, since the length
// does not change the text picture.
void CVideoTitle::OnLengthEdited()
{
    StopEditorPreview();
    bool ok = false;
    qlonglong typed = m_lengthEdit->text().toLongLong(&ok);
    // With digits only, a failed conversion means an empty field or an overflowing number. Empty
    // becomes 0 and is clamped to 1; overflow becomes the largest value and is clamped to the
    // longest allowed length.
    if (!ok)
        typed = m_lengthEdit->text().isEmpty() ? 0 : std::numeric_limits<qlonglong>::max();
    int32_t const seconds = ClampTitleSeconds(typed, *m_object, m_rate);
    if (seconds != typed)
        m_lengthEdit->setText(QString::number(seconds));
    m_spinPosition = seconds;
    SetTitleLengthSeconds(*m_object, seconds, m_rate);
}

void CVideoTitle::StepLength(int delta)
{
    // Stepping down from 1 stays at 1, and stepping up stops at m_spinMaximum.
    int64_t const next = std::clamp<int64_t>(int64_t(m_spinPosition) + delta, 1, m_spinMaximum);
    m_lengthEdit->setText(QString::number(next));
    OnLengthEdited();
}

// Sets exactly one of the two background bits and recolours the control and its text to match. It
// marks the title dirty but does not render, so the caller has to refresh the preview.
void CVideoTitle::SetKeyModeWhite(bool white)
{
    uint32_t& video = VideoFlags(*m_object);
    uint32_t const wanted = white ? kTitleWhiteBackground : kTitleBlackBackground;
    // Nothing to do when just the wanted bit is set. OnPresetChosen clears both bits first, which
    // makes sure the background is applied to the text again.
    if ((video & (kTitleBlackBackground | kTitleWhiteBackground)) == wanted)
        return;
    video = (video & ~(kTitleBlackBackground | kTitleWhiteBackground)) | wanted;
    win::COLORREF const back = white ? 0xFFFFFF : 0x000000;
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, ToQColor(back));
    m_text->setPalette(palette);
    m_text->setStyleSheet(QString("QTextEdit { background: %1; border: none; }").arg(ToQColor(back).name()));
    QTextCursor all(m_text->document());
    all.select(QTextCursor::Document);
    QTextCharFormat backFormat;
    backFormat.setBackground(ToQColor(back));
    // Merging replaces the background alone and keeps font, size and text colour.
    all.mergeCharFormat(backFormat);
    // Text in the new key colour would vanish: it takes the other one.
    for (QTextBlock b = m_text->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextFragment const f = it.fragment();
            if (f.charFormat().foreground().color() != ToQColor(back))
                continue;
            QTextCursor c(m_text->document());
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            QTextCharFormat other;
            other.setForeground(ToQColor(0xFFFFFF - back));
            c.mergeCharFormat(other);
        }
    m_dirty = true;
}

// Applies a preset's look to the title while keeping the user's words. The depth, outline and
// shadow groups are only added: one that the preset lacks leaves the title's own as it was.
// Without a title record nothing happens.
void CVideoTitle::OnPresetChosen(int index)
{
    if (index < 0)
        return;
    TitleRecord* t = TitleOf(m_object);
    if (!t)
        return;
    StopEditorPreview();
    // Held until all parts are applied, so the many format changes below lead to a single
    // rendering at the end.
    m_updating = true;
    QTextCursor caret = m_text->textCursor();
    caret.movePosition(QTextCursor::Start);
    m_text->setTextCursor(caret);
    CTitlePreset const p = GetTitlePreset(m_presets->itemData(index).toInt());
    auto setBit = [&](uint32_t bit) { t->flags |= bit; };
    // A preset with effects but no text is a pure effect preset: the title's layout word and
    // placement then stay unchanged.
    bool const anyGroup = p.shadowOn || p.outlineOn || p.depthOn;
    if (p.depthOn) {
        setBit(kTitleDepthOn);
        t->depthColour = p.depthColour;
        t->depthDx = p.depthDx;
        t->depthDy = p.depthDy;
    }
    if (p.outlineOn) {
        setBit(kTitleOutlineOn);
        t->outlineColour = p.outlineColour;
        t->outlineFill = p.outlineFill;
        t->outlineWidth = p.outlineWidth;
    }
    if (p.shadowOn) {
        setBit(kTitleShadowOn);
        t->shadowColour = p.shadowColour;
        t->shadowDx = p.shadowDx;
        t->shadowDy = p.shadowDy;
    }
    VideoFlags(*m_object) &= ~(kTitleBlackBackground | kTitleWhiteBackground);
    if (!p.text.empty()) {
        m_object->titleWord = p.layout;
        QTextDocument presetText;
        if (ReadRtf(p.text, presetText)) {
            QTextCursor first(&presetText);
            // A cursor reports the format of the character before it, so it has to step past the
            // first character to read that one's format.
            first.movePosition(QTextCursor::NextCharacter);
            QTextCursor whole(m_text->document());
            whole.select(QTextCursor::Document);
            whole.mergeCharFormat(first.charFormat());
            Qt::Alignment const align = presetText.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            // Alignment is taken over for wrapped titles only; a single-line title is set to the
            // left further down.
            if (!(m_object->titleWord & kTitleSingleLine) && align) {
                QTextBlockFormat block;
                block.setAlignment(align);
                whole.mergeBlockFormat(block);
            }
        }
        SetTitlePlacement(p.y, p.x, false);
    } else if (!anyGroup) {
        m_object->titleWord = p.layout;
        SetTitlePlacement(p.y, p.x, false);
    }
    bool const singleLine = (m_object->titleWord & kTitleSingleLine) != 0;
    if (singleLine) {
        QTextCursor whole(m_text->document());
        whole.select(QTextCursor::Document);
        QTextBlockFormat left;
        left.setAlignment(Qt::AlignLeft);
        whole.mergeBlockFormat(left);
    }
    m_text->setLineWrapMode(singleLine ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    // Runs after the preset's character format was merged, so that text which took on the key
    // colour from the preset is found and switched to the opposite one.
    SetKeyModeWhite(p.keyColour != 0);
    m_updating = false;
    UpdateFontAndColourControls();
    m_dirty = true;
    // Renders the new look and starts a test run; the earlier StopEditorPreview guarantees that
    // this call starts a test and does not end one.
    RefreshTitlePreview(true, true, false);
}

// Marks the record for removal and closes with the Rejected result. The object itself stays in its
// track until the caller sees the discard bit.
void CVideoTitle::OnDeleteTitle()
{
    m_saved.record.text.clear();
    if (TitleRecord* r = TitleOf(m_object))
        r->flags |= kTitleDiscard;
    StopEditorPreview();
    // The base version is called on purpose: this class's reject() comes back here while a title
    // is being inserted, and the two would call each other without end.
    QDialog::reject();
}

// Takes the scroll messages of the two faders and passes other messages to the base class. The
// positions are converted with the inverse of the formulas in SetTitlePlacement, including the
// reversed horizontal direction.
ui::LRESULT CVideoTitle::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_HSCROLL || message == ui::WM_VSCROLL) {
        // A fader that really moved stores the placement, also while the
        // dialog moves it itself; only the user's moves refresh the preview.
        if (TitleRecord* r = TitleOf(m_object)) {
            if (message == ui::WM_HSCROLL)
                r->placementX = float(1.0 - m_horizontal->GetPos() * 0.001);
            else
                r->placementY = float(m_vertical->GetPos() * 0.001);
            StopEditorPreview();
            RefreshTitlePreview(true, false, false);
        }
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

// Completes the edit: the length first, then any text still waiting for the change timer, then the
// name and the settings for the next new title. The last two need the finished text, so they
// follow the refresh.
void CVideoTitle::accept()
{
    m_updating = true;
    m_saved.record.text.clear();
    // Makes the length a whole number of seconds even if the field was never touched: 44101
    // samples at 44100 opened as 2 seconds and become 88200.
    SetTitleLengthSeconds(*m_object, m_spinPosition, m_rate);
    m_updating = false;
    RefreshTitlePreview(true, false, false);
    MakeTitleName();
    if (TitleRecord* r = TitleOf(m_object))
        r->flags &= ~kTitleDiscard;
    // The constructor applies these settings to the next new title, provided that saving them
    // succeeded.
    LastTitleSettingsValid() = SaveTitleAsPreset(m_object, &LastTitleSettings()) != 0;
    StopEditorPreview();
    QDialog::accept();
}

void CVideoTitle::reject()
{
    // A title that is just being inserted has no earlier state to return to, so Cancel discards
    // it.
    if (TitleInsertingFlag()) {
        OnDeleteTitle();
        return;
    }
    // Keeps the reloading of the text below from being taken as an edit by the user.
    m_updating = true;
    StopEditorPreview();
    bool const restored = m_saved.hasRecord;
    RestoreTitleEditorState(*m_object, m_saved);
    if (restored)
        LoadTitleText(m_object, *m_text->document());
    m_updating = false;
    if (restored) {
        // The restored record is rendered as it stands: storing the text
        // back from the control would rewrite its bytes.
        MoveTitleToClonedProject(m_object);
        QTextDocument& scratch = TitleScratchDocument();
        LoadTitleText(m_object, scratch);
        RenderTitleToDIB(scratch, m_object, 0, 0);
        // With the flag cleared, the refresh below only draws a frame and does not store the
        // control's text over the restored record.
        m_dirty = false;
    }
    RefreshTitlePreview(false, false, false);
    // Comes after the old text is back in the control, so the name is built from the restored
    // lines.
    MakeTitleName();
    if (TitleRecord* r = TitleOf(m_object))
        r->flags &= ~kTitleDiscard;
    QDialog::reject();
}

} // namespace vistrel
