/*
 * Edits the restoration values of one picture or video object and shows the effect in a small
 * before and after preview. Faders, number boxes, presets and the automatic buttons meet in
 * SetRestorationValue, which writes the object's parameter and switch under the render lock,
 * brings the related controls into step and asks for a new preview. RefreshPreview posts the fader
 * position to the CVideo player, whose thread reads the same values while it renders. Edits
 * therefore reach the object at once, and OK ends the player, marks the object changed and records
 * the undo step.
 */
#include "video/restoration/VideoCleaningDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "editing/EffectParameters.h"
#include "editing/TimeFormats.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/ObjectPictures.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureProjects.h"
#include "imaging/RestorationValues.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "video/FrameRenderer.h"
#include "video/LayerRendering.h"
#include "video/restoration/RestorationPages.h"
#include "video/restoration/Video.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdlib>

namespace vistrel {

namespace {

    // The decimal id serves as the object name, and ShowMatchingPreset finds the preset boxes by
    // it.
    QString CleaningId(int id) { return QString::number(id); }

    // The switches Bypass takes away and OK gives back, in their order.
    constexpr int kBypassed[9] = { 12, 15, 13, 65, 66, 67, 19, 26, 74 };

    // The preview area: 360 x 288 at most.
    constexpr int kPreviewWidth = 360;
    constexpr int kPreviewHeight = 288;

    // The leading integer of a number box, 0 when there is none.
    int LeadingInteger(const QString& text)
    {
        // "60abc" gives 60 and "-5" gives -5, so callers have to expect negative numbers.
        QByteArray const bytes = text.trimmed().toUtf8();
        return int(std::strtol(bytes.constData(), nullptr, 10));
    }

    bool IsPictureOrVideo(const PlayListEntry* object)
    {
        return object && object->sourceTrack
            && (object->sourceTrack->sampleFlags & (kSampleVideo | kSamplePicture));
    }

} // namespace

// The order matters: the fader gets its range before it is connected, the player exists before the
// first refresh, and the pages are connected before the object's values are loaded into them.
CVideoCleaningDlg::CVideoCleaningDlg(PlayListEntry* object, ProjektInfo* project, QWidget* parent)
    : CMyBeautyDialog(kVideoCleaningTemplate, parent)
    , m_object(object)
    , m_project(project)
{
    setWindowTitle(QStringLiteral("Picture restoration"));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(CleaningId(kRestorationTabs));
    m_brightness = new CVCBrightnessContrast(m_tabs);
    m_colours = new CVCColors(m_tabs);
    m_sharpness = new CVCSharpness(m_tabs);
    m_interlace = new CVCInterlace(m_tabs);
    m_tabs->addTab(m_brightness, QString::fromStdString(TableText(800)));
    m_tabs->addTab(m_colours, QString::fromStdString(TableText(801)));
    m_tabs->addTab(m_sharpness, QString::fromStdString(TableText(802)));
    m_tabs->addTab(m_interlace, QString::fromStdString(TableText(803)));
    m_tabs->setMinimumWidth(420);
    columns->addWidget(m_tabs, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    m_preview = new CVideoPicture(this);
    m_preview->setObjectName(CleaningId(kRestorationPreview));
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    right->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* position = new QHBoxLayout;
    position->setSpacing(8);
    position->addWidget(new QLabel(QStringLiteral("Position:"), this));
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(CleaningId(kRestorationPosition));
    m_position->setStyleSheet(m_brightness->Row(kRestoreBrightness)->fader->styleSheet());
    position->addWidget(m_position, 1);
    m_time = new QLabel(this);
    m_time->setObjectName(CleaningId(kRestorationTime));
    m_time->setMinimumWidth(88);
    m_time->setAlignment(Qt::AlignCenter);
    position->addWidget(m_time);
    right->addLayout(position);
    // The transport: back one frame, stop, play or pause, forward one frame.
    auto* transport = new QHBoxLayout;
    transport->setSpacing(6);
    transport->addStretch(1);
    struct Button {
        int id;
        const char* text;
        const char* tip;
        int width;
    };
    for (Button b : { Button { kRestorationRewind, "\u25C0\u25C0", "One frame back", 44 },
             Button { kRestorationStop, "\u25A0", "Stop", 44 }, Button { kRestorationPlay, "\u25B6", "Play", 66 },
             Button { kRestorationForward, "\u25B6\u25B6", "One frame forward", 44 } }) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        button->setObjectName(CleaningId(b.id));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setFixedWidth(b.width);
        // A push button in a dialog is an auto default button, and Enter could otherwise press a
        // transport button.
        button->setAutoDefault(false);
        transport->addWidget(button);
        // Copied out of the loop variable, which no longer exists when the click arrives.
        int const id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == kRestorationPlay)
                OnPlay();
            else if (id == kRestorationStop)
                OnStop();
            else
                OnStep(id == kRestorationForward);
        });
    }
    transport->addStretch(1);
    right->addLayout(transport);
    right->addStretch(1);
    columns->addLayout(right);
    layout->addLayout(columns, 1);

    auto* applyToAll = new QPushButton(QStringLiteral("Aplly to all"), this);
    applyToAll->setObjectName(CleaningId(kRestorationApplyToAll));
    DialogButtonRow const row = AddOkCancelRow(*this, *layout, { applyToAll });
    m_bypass = new QCheckBox(QStringLiteral("Bypass FX"), this);
    m_bypass->setObjectName(CleaningId(kRestorationBypass));
    // The button row is looked up as the last item of the layout, so this must directly follow
    // AddOkCancelRow. Bypass goes to its left end with a gap of 24 pixels.
    if (auto* buttons = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout())) {
        buttons->insertWidget(0, m_bypass);
        buttons->insertSpacing(1, 24);
    }
    connect(row.ok, &QPushButton::clicked, this, &CVideoCleaningDlg::accept);
    connect(row.cancel, &QPushButton::clicked, this, &CVideoCleaningDlg::reject);
    connect(applyToAll, &QPushButton::clicked, this, [this] { ApplyToAll(); });
    connect(m_bypass, &QCheckBox::toggled, this, [this](bool on) { OnBypass(on); });

    // The position fader runs over the object's time line.
    if (m_object) {
        // The end lies one past the last sample, hence the minus one; the maximum keeps the range
        // valid for an object without length.
        m_position->setRange(m_object->start, std::max(m_object->start, m_object->end - 1));
        m_position->setValue(m_object->start);
    }
    connect(m_position, &QSlider::valueChanged, this, [this](int) { RefreshPreview(); });

    // The preview keeps the source's aspect inside 360 x 288.
    {
        // Protects the source picture while its size is read. The block ends before the player is
        // created, because SetMode takes the player lock before this one.
        win::CriticalSectionGuard guard(RenderLock());
        if (const PackedDIB* picture = CurrentSourcePicture(); picture && DIBHeight(picture) > 0)
            m_previewRect = RestorationPreviewRect(
                kPreviewWidth / 2, kPreviewHeight / 2, double(DIBWidth(picture)) / DIBHeight(picture));
    }
    // Without a usable rectangle there is no player; the transport and RefreshPreview test for
    // that and do nothing.
    if (m_object && m_previewRect.right > m_previewRect.left && m_previewRect.bottom > m_previewRect.top) {
        m_player = std::make_unique<CVideo>(m_preview, m_previewRect.left, m_previewRect.top,
            m_previewRect.right, m_previewRect.bottom, m_project, m_object, m_object->start, m_object->end);
        m_player->SetPositionFader(m_position);
        m_player->SetTimeDisplay(m_time);
        // If the first frame is no 24-bit picture the player stays in mode 0, and then draws only
        // when the project is a slideshow.
        m_player->SetMode(kVideoModeBeforeAfter);
    }

    for (CRestorationPage* page :
        { static_cast<CRestorationPage*>(m_brightness), static_cast<CRestorationPage*>(m_colours),
            static_cast<CRestorationPage*>(m_sharpness), static_cast<CRestorationPage*>(m_interlace) })
        ConnectPage(page);
    // Relies on the connections made just above: moving a fader is what updates its number, its
    // switch and its preset box.
    SetPagesFromObject();
    // Gives accept and OnBypass a valid set of switches even if no control is touched.
    RememberSwitches();
    m_bypass->setChecked(false);
    RefreshPreview();
}

// The player's thread ends before the dialog's windows go.
CVideoCleaningDlg::~CVideoCleaningDlg() { m_player.reset(); }

const QImage& CVideoCleaningDlg::PreviewImage() const { return m_preview->Presented(); }

void CVideoCleaningDlg::done(int result)
{
    // Covers closing without OK, where the player is still running. After accept it is already
    // gone and this does nothing.
    m_player.reset();
    CMyBeautyDialog::done(result);
}

void CVideoCleaningDlg::showEvent(QShowEvent* event)
{
    CMyBeautyDialog::showEvent(event);
    RefreshPreview();
}

void CVideoCleaningDlg::paintEvent(QPaintEvent* event)
{
    CMyBeautyDialog::paintEvent(event);
    QPainter painter(this);
    // The frames are drawn on the dialog, 2 pixels outside each area, since the child widgets
    // paint over their own surface. Positions are mapped because the areas need not be direct
    // children.
    for (const QWidget* area : { static_cast<const QWidget*>(m_tabs), static_cast<const QWidget*>(m_preview) })
        if (area && area->isVisible())
            qDrawShadeRect(&painter, QRect(area->mapTo(this, QPoint(0, 0)), area->size()).adjusted(-2, -2, 2, 2),
                palette(), true, 1);
}

// One button for both: it starts from the position the player showed last, or pauses. After a
// pause the frame at the fader is drawn, as ticks have stopped.
void CVideoCleaningDlg::OnPlay()
{
    if (!m_player)
        return;
    if (!m_player->IsPlaying()) {
        m_player->Play();
        return;
    }
    m_player->Pause();
    RefreshPreview();
}

void CVideoCleaningDlg::OnStop()
{
    if (!m_player)
        return;
    // In before and after mode Stop draws nothing itself, so the first frame has to be requested
    // here.
    m_player->Stop();
    // Back to the start, told as a hand would move the fader.
    if (m_position->value() != m_position->minimum())
        m_position->setValue(m_position->minimum());
    else
        RefreshPreview();
}

// Steps by one source frame, 1764 samples at 44100 and 25 frames per second. A step past either
// end is ignored, not cut to the end.
void CVideoCleaningDlg::OnStep(bool forward)
{
    if (!m_player || m_player->IsPlaying())
        return;
    // Without a frame rate this is -1, which falls below a range that starts at 0 or later.
    int32_t const next = m_player->StepPosition(m_position->value(), forward);
    if (next >= m_position->minimum() && next <= m_position->maximum())
        m_position->setValue(next);
}

CRestorationPage* CVideoCleaningDlg::Page(int index) const
{
    // An index without a tab gives a null widget, and the cast passes the null on.
    return dynamic_cast<CRestorationPage*>(m_tabs->widget(index));
}

// Relies on which signals answer to code. valueChanged also fires when a program moves the fader,
// and loading and resetting depend on that; textEdited, clicked and activated fire only for the
// user, so updating those controls does not loop back.
void CVideoCleaningDlg::ConnectPage(CRestorationPage* page)
{
    for (RestorationControls& row : page->Rows()) {
        int const effect = row.effect;
        connect(row.fader, &QSlider::valueChanged, this, [this, page, effect](int value) {
            SetRestorationValue(page, effect, value, RestorationOrigin::Fader);
        });
        // The slot looks the row up again by its effect instead of keeping a reference into the
        // page's rows.
        connect(row.number, &QLineEdit::textEdited, this, [this, page, effect] {
            if (RestorationControls* r = page->Row(effect))
                NumberEdited(page, *r);
        });
        connect(row.on, &QCheckBox::clicked, this, [this, page, effect](bool checked) {
            if (RestorationControls* r = page->Row(effect))
                OnClicked(page, *r, checked);
        });
        // Several rows may share one preset box, as red, green and blue do. The property marks the
        // box as connected, so that one choice is not applied several times.
        if (row.preset && row.preset->property("connected").isNull()) {
            row.preset->setProperty("connected", true);
            int const box = row.presetBox;
            connect(row.preset, &QComboBox::activated, this,
                [this, page, box](int index) { PresetChosen(page, box, index); });
        }
    }
    // Moves the faders and lets their signals do the writing. A fader already at neutral sends
    // nothing.
    auto resetTo = [page] {
        for (RestorationControls& row : page->Rows())
            row.fader->setValue(kRestoreNeutral);
    };
    // The same list is tried on each page; a page without the button returns null and is skipped.
    for (int id : { kBrightnessReset, kColoursReset, kSharpnessReset })
        if (QPushButton* reset = page->Button(id))
            connect(reset, &QPushButton::clicked, this, resetTo);
    if (QPushButton* automatic = page->Button(kBrightnessAuto))
        connect(automatic, &QPushButton::clicked, this, [this] { AutoBrightness(); });
    if (QPushButton* automatic = page->Button(kColoursAuto))
        connect(automatic, &QPushButton::clicked, this, [this] { AutoColours(); });
    if (page == m_colours) {
        m_colours->onTintMoved = [this](int f, int s) { TintMoved(f, s); };
        // The tint has no fader row of its own, so its switch is connected separately.
        connect(page->Check(kTintOn), &QCheckBox::clicked, this,
            [this](bool on) { SetEffectSwitch(on, kRestoreTintStrength); });
    }
    if (page == m_interlace)
        for (int id : { kInterpolation, kAntiFlicker })
            connect(page->Check(id), &QCheckBox::clicked, this, [this] { InterlaceClicked(); });
}

void CVideoCleaningDlg::SetPagesFromObject()
{
    if (!m_object)
        return;
    win::CriticalSectionGuard guard(RenderLock());
    // The pointer leads to the live values: the faders moved below write back into this array
    // through SetRestorationValue.
    const int32_t* p = m_object->effectParameters;
    // Faders move with notification, so that their number, "On" and
    // preset boxes follow and each switch becomes (value != 50).
    m_settingUp = true;
    m_brightness->Row(kRestoreBrightness)->fader->setValue(RestorationControl(12, p[12]));
    m_brightness->Row(kRestoreSelectiveBrightness)->fader->setValue(RestorationControl(76, p[76]));
    m_brightness->Row(kRestoreContrast)->fader->setValue(RestorationControl(15, p[15]));
    // Setting the index by code does not count as a choice, so the stored range is not written
    // again.
    m_brightness->Row(kRestoreSelectiveBrightness)->preset->setCurrentIndex(BrightnessRangeEntry(p[75]));
    m_colours->Row(kRestoreSaturation)->fader->setValue(RestorationControl(13, p[13]));
    m_colours->Row(kRestoreRed)->fader->setValue(RestorationControl(65, p[65]));
    m_colours->Row(kRestoreGreen)->fader->setValue(RestorationControl(66, p[66]));
    m_colours->Row(kRestoreBlue)->fader->setValue(RestorationControl(67, p[67]));
    TintPoint const point = PointFromTint(p[kRestoreTintHue], p[kRestoreTintStrength]);
    m_colours->SetTintPoint(point.first, point.second);
    m_colours->Check(kTintOn)->setChecked(IsObjectEffectOn(m_object, kRestoreTintStrength));
    // Smoothing and sharpening share one fader, the first below neutral and the second above. If
    // both are switched on, smoothing is shown.
    int32_t sharpness = kRestoreNeutral;
    if (IsObjectEffectOn(m_object, kRestoreSmoothing)) {
        sharpness = RestorationControl(19, p[19]);
        m_currentSharpness = kRestoreSmoothing;
    } else if (IsObjectEffectOn(m_object, kRestoreSharpening)) {
        sharpness = RestorationControl(26, p[26]);
        m_currentSharpness = kRestoreSharpening;
    }
    // Worked out before the sharpness fader moves, because that move can change the switches and
    // the parameter this conversion reads.
    bool const fineOn = IsObjectEffectOn(m_object, kRestoreFineTuning);
    int32_t const fine = fineOn
        ? FineTuningControl(p[74], IsObjectEffectOn(m_object, 19), IsObjectEffectOn(m_object, 26))
        : kRestoreNeutral;
    // Sharpness goes before fine tuning, whose stored value depends on which of the two effects is
    // on.
    m_sharpness->Row(kRestoreSmoothing)->fader->setValue(sharpness);
    m_sharpness->Row(kRestoreFineTuning)->fader->setValue(fine);
    m_interlace->Check(kInterpolation)->setChecked(m_object->pictureFlags & kEntryPictureDeinterlace);
    m_interlace->Check(kAntiFlicker)->setChecked(IsObjectEffectOn(m_object, kRestoreAntiFlicker));
    m_settingUp = false;
}

// Here k is the effect and s the control value, with 50 as neutral. The origin names the control
// the user handled, so that it is not overwritten while the others follow.
void CVideoCleaningDlg::SetRestorationValue(
    CRestorationPage* page, int k, int32_t s, RestorationOrigin origin)
{
    if (!m_object)
        return;
    // The player's thread reads the values while it renders.
    win::CriticalSectionGuard guard(RenderLock());
    int32_t* p = m_object->effectParameters;
    auto setSwitch = [this](int effect, bool on) {
        if (on)
            SetObjectEffectOn(m_object, effect);
        else
            ClearObjectEffectOn(m_object, effect);
    };
    // The range is stored as given, without the control scale; it moves no fader and asks for no
    // preview.
    if (k == kRestoreBrightnessRange) {
        setSwitch(k, s != 0);
        p[k] = s;
        RememberSwitches();
        return;
    }
    int used = k;
    bool sharpnessChanged = false;
    int32_t fineTuning = 0;
    if (k == kRestoreSmoothing) {
        // 30 selects smoothing and 70 selects sharpening, while 50 keeps the effect used last, so
        // that its switch is the one turned off below.
        used = s < kRestoreNeutral ? kRestoreSmoothing
            : s > kRestoreNeutral  ? kRestoreSharpening
                                   : m_currentSharpness;
        if (used != m_currentSharpness) {
            // The fine-tuning control keeps its place while the effect
            // under it changes.
            fineTuning
                = FineTuningControl(p[kRestoreFineTuning], IsObjectEffectOn(m_object, kRestoreSmoothing),
                    IsObjectEffectOn(m_object, kRestoreSharpening));
            // Both switches are cleared here and only the new one is set afterwards, so moving
            // from 30 to 70 cannot leave the two effects on together.
            m_currentSharpness = used;
            ClearObjectEffectOn(m_object, kRestoreSmoothing);
            ClearObjectEffectOn(m_object, kRestoreSharpening);
            sharpnessChanged = true;
        }
    }
    setSwitch(used, s != kRestoreNeutral);
    // Fine tuning is converted according to the active sharpness effect, so the switches must
    // already be up to date here.
    if (used == kRestoreFineTuning)
        p[used] = FineTuningParameter(s, IsObjectEffectOn(m_object, kRestoreSmoothing),
            IsObjectEffectOn(m_object, kRestoreSharpening), m_currentSharpness);
    else
        p[used] = RestorationParameter(used, s);
    // Stores the saved control position again in the terms of the new effect; the old parameter
    // was written for the other one.
    if (sharpnessChanged)
        p[kRestoreFineTuning] = FineTuningParameter(fineTuning, IsObjectEffectOn(m_object, kRestoreSmoothing),
            IsObjectEffectOn(m_object, kRestoreSharpening), m_currentSharpness);
    // accept only turns switches on. Without this, a value just returned to neutral would be
    // switched on again from the older set.
    RememberSwitches();

    // The row is found by k and not by the effect in use, since sharpening is shown on the
    // smoothing row.
    if (RestorationControls* row = page ? page->Row(k) : nullptr) {
        // A value outside the fader's range (typed into the selective
        // brightness box) leaves the fader where it is.
        if (origin != RestorationOrigin::Fader && s >= 0 && s <= kRestoreControlMax) {
            // Without the blocker the fader would call this method a second time with itself as
            // the origin.
            QSignalBlocker quiet(row->fader);
            row->fader->setValue(s);
        }
        // Must come after the fader is set, because the match is made from fader positions. The
        // selective brightness box is left out: it holds the range, not a set of values.
        if (origin != RestorationOrigin::Preset && row->preset
            && row->presetBox != kPresetSelectiveBrightness)
            ShowMatchingPreset(page, row->presetBox);
        // The number box is left alone while the user types in it; NumberEdited has already stored
        // its number.
        if (origin != RestorationOrigin::NumberBox) {
            row->number->setText(QString::number(s));
            row->storedNumber = s;
        }
        row->on->setChecked(s != kRestoreNeutral);
    }
    RefreshPreview();
}

// Builds the same packed number the presets use, one byte for each effect, lowest byte first, and
// selects the entry that matches.
void CVideoCleaningDlg::ShowMatchingPreset(CRestorationPage* page, int box)
{
    auto value = [page](int effect) {
        RestorationControls* r = page->Row(effect);
        return r ? uint32_t(r->fader->value()) : 0u;
    };
    uint32_t key = 0;
    switch (box) {
    case kPresetColours:
        // Red 50, green 60 and blue 40 give 0x283C32.
        key = value(kRestoreRed) | value(kRestoreGreen) << 8 | value(kRestoreBlue) << 16;
        break;
    case kPresetSharpness:
        key = value(kRestoreSmoothing) | value(kRestoreFineTuning) << 8;
        break;
    default:
        // The remaining boxes stand for a single value, that of their first effect.
        key = value(RestorationPresetEffects(box)[0]);
        break;
    }
    if (QComboBox* combo = page->findChild<QComboBox*>(CleaningId(box)))
        combo->setCurrentIndex(MatchingRestorationPreset(box, key));
}

void CVideoCleaningDlg::PresetChosen(CRestorationPage* page, int box, int index)
{
    std::span<const RestorationPreset> const presets = RestorationPresets(box);
    // The user entry stands for values that match no preset, so choosing it changes nothing.
    if (index < 0 || size_t(index) >= presets.size() || presets[size_t(index)].packed == kPresetUser)
        return;
    uint32_t const packed = presets[size_t(index)].packed;
    std::span<const int> const effects = RestorationPresetEffects(box);
    // Takes one byte per effect and stops at an effect number of 0. For the colours, 0x283C32 sets
    // red to 50, green to 60 and blue to 40.
    for (size_t byte = 0; byte < effects.size() && effects[byte]; ++byte)
        SetRestorationValue(
            page, effects[byte], int32_t(packed >> (8 * byte) & 0xFF), RestorationOrigin::Preset);
}

// Runs at each keystroke, so typing 75 applies 7 first and then 75.
void CVideoCleaningDlg::NumberEdited(CRestorationPage* page, RestorationControls& row)
{
    int const value = LeadingInteger(row.number->text());
    // Too large a number puts the last accepted one back in the box and leaves the object
    // unchanged. Negative numbers pass this test.
    if (value > kRestoreControlMax) {
        row.number->setText(QString::number(row.storedNumber));
        return;
    }
    // Catches edits that do not alter the number, such as 50 becoming 050.
    if (value == row.storedNumber)
        return;
    // Stored here because SetRestorationValue does not touch the number for this origin.
    row.storedNumber = value;
    SetRestorationValue(page, row.effect, value, RestorationOrigin::NumberBox);
}

// Changes only the switch; the parameter keeps its value. On the shared sharpness row the fader's
// side decides which effect is meant, and at neutral there is none to switch.
void CVideoCleaningDlg::OnClicked(CRestorationPage*, RestorationControls& row, bool checked)
{
    int effect = row.effect;
    if (effect == kRestoreSmoothing) {
        int const s = row.fader->value();
        if (s == kRestoreNeutral)
            return;
        effect = s < kRestoreNeutral ? kRestoreSmoothing : kRestoreSharpening;
    }
    SetEffectSwitch(checked, effect);
}

void CVideoCleaningDlg::SetEffectSwitch(bool on, int effect)
{
    if (!m_object)
        return;
    win::CriticalSectionGuard guard(RenderLock());
    if (on)
        SetObjectEffectOn(m_object, effect);
    else
        ClearObjectEffectOn(m_object, effect);
    // Allowed under the render lock, because posting a position takes only the queue lock and does
    // not wait for the player's thread.
    RefreshPreview();
}

void CVideoCleaningDlg::TintMoved(int first, int second)
{
    if (!m_object)
        return;
    // Held across both parameters and the switch, so the player's thread does not render a new hue
    // with an old strength. SetEffectSwitch enters the same lock again.
    win::CriticalSectionGuard guard(RenderLock());
    RestorationTint const tint = TintFromPoint(first, second);
    m_object->effectParameters[kRestoreTintHue] = tint.hue;
    m_object->effectParameters[kRestoreTintStrength] = tint.strength;
    bool const on = TintIsOn(tint.strength);
    // Setting the box by code sends no click, so the switch itself is set by the call that
    // follows.
    m_colours->Check(kTintOn)->setChecked(on);
    SetEffectSwitch(on, kRestoreTintStrength);
}

void CVideoCleaningDlg::AutoBrightness()
{
    // The frame belongs to the source's reader, which the player's thread
    // uses too.
    win::CriticalSectionGuard guard(RenderLock());
    const PackedDIB* picture = CurrentSourcePicture();
    if (!picture || !m_object)
        return;
    int32_t brightness = 0, contrast = 0;
    // If the analysis fails, the object and the controls keep their values.
    if (!m_analysis.AutoBrightnessContrast(
            brightness, contrast, PackedDIBPixels(picture), DIBWidth(picture), DIBHeight(picture)))
        return;
    // Written directly, since selecting the box entry on the next line does not store anything. It
    // precedes the values so that they are not rendered with the old range.
    m_object->effectParameters[kRestoreBrightnessRange] = 2;
    m_brightness->Row(kRestoreSelectiveBrightness)->preset->setCurrentIndex(0);
    // Maps the signed 16-bit result onto the control: -32768 gives 0, 0 gives 50, 16384 gives 75
    // and 32767 gives 99.
    SetRestorationValue(m_brightness, kRestoreSelectiveBrightness,
        int32_t((brightness + 32768) * 100 / 65536), RestorationOrigin::Automatic);
    // The correction goes into selective brightness, so plain brightness returns to neutral and
    // does not add to it.
    SetRestorationValue(m_brightness, kRestoreBrightness, kRestoreNeutral, RestorationOrigin::Automatic);
    SetRestorationValue(m_brightness, kRestoreContrast, int32_t((contrast + 32768) * 100 / 65536),
        RestorationOrigin::Automatic);
}

void CVideoCleaningDlg::AutoColours()
{
    win::CriticalSectionGuard guard(RenderLock());
    const PackedDIB* picture = CurrentSourcePicture();
    if (!picture || !m_object)
        return;
    const int32_t* p = m_object->effectParameters;
    // Describes the object's present brightness and contrast, which the analysis receives along
    // with the unprocessed source pixels.
    ColorLutCurves curves;
    curves.brightnessOn = IsObjectEffectOn(m_object, kRestoreBrightness);
    curves.brightness = p[kRestoreBrightness];
    // Bits 0x70 choose a curve around a centre. If they are clear, the other bits decide: 1 gives
    // the brightness curve, while a value such as the 2 set by AutoBrightness gives gamma.
    switch (p[kRestoreBrightnessRange] & 0x70) {
    case 0x10:
        curves.brightnessType = kLutLocalBump, curves.centre = 223, curves.width = 48;
        break;
    case 0x20:
        curves.brightnessType = kLutLocalBump, curves.centre = 128, curves.width = 32;
        break;
    case 0x30:
        curves.brightnessType = kLutLocalBump, curves.centre = 32, curves.width = 48;
        break;
    default:
        curves.brightnessType = (p[kRestoreBrightnessRange] & ~0x70) == 1 ? kLutBrightness : kLutGamma;
        break;
    }
    curves.contrastOn = IsObjectEffectOn(m_object, kRestoreContrast);
    curves.contrastType = kLutContrast;
    curves.contrast = p[kRestoreContrast];
    int32_t red = 0, green = 0, blue = 0;
    // The object is written only after the analysis succeeds, so a failure leaves the three
    // colours as they were.
    if (!m_analysis.AutoColorBalance(
            red, green, blue, PackedDIBPixels(picture), DIBWidth(picture), DIBHeight(picture), &curves))
        return;
    // Uses the same scale as AutoBrightness: a result of -16384 sets the control to 25. The colour
    // preset is matched after each call, and the last one sees all three faders in place.
    SetRestorationValue(
        m_colours, kRestoreRed, int32_t((red + 32768) * 100 / 65536), RestorationOrigin::Automatic);
    SetRestorationValue(
        m_colours, kRestoreGreen, int32_t((green + 32768) * 100 / 65536), RestorationOrigin::Automatic);
    SetRestorationValue(
        m_colours, kRestoreBlue, int32_t((blue + 32768) * 100 / 65536), RestorationOrigin::Automatic);
}

void CVideoCleaningDlg::InterlaceClicked()
{
    if (!m_object)
        return;
    win::CriticalSectionGuard guard(RenderLock());
    // Kept for comparison, so that a click on anti-flicker alone does not discard the decoded
    // picture.
    uint8_t const before = m_object->pictureFlags;
    if (m_interlace->Check(kInterpolation)->isChecked())
        m_object->pictureFlags |= kEntryPictureDeinterlace;
    else
        m_object->pictureFlags &= uint8_t(~kEntryPictureDeinterlace);
    if (before != m_object->pictureFlags) {
        // Freed first and then loaded with the new flag. The render lock keeps the player's thread
        // from using the picture in between.
        FreeProjectPicture(m_object->sourceProjekt);
        ReloadObjectPicture(m_object);
    }
    if (m_interlace->Check(kAntiFlicker)->isChecked())
        SetObjectEffectOn(m_object, kRestoreAntiFlicker);
    else
        ClearObjectEffectOn(m_object, kRestoreAntiFlicker);
    RefreshPreview();
}

// Entry i belongs to entry i of kBypassed, and the loops that restore the switches rely on this
// order.
void CVideoCleaningDlg::RememberSwitches()
{
    for (size_t i = 0; i < m_rememberedSwitches.size(); ++i)
        m_rememberedSwitches[i] = IsObjectEffectOn(m_object, kBypassed[i]);
}

// Works on the switches alone; parameters and page controls stay as they are, so turning Bypass
// off needs no values restored.
void CVideoCleaningDlg::OnBypass(bool checked)
{
    if (!m_object)
        return;
    win::CriticalSectionGuard guard(RenderLock());
    if (checked) {
        // Must come before the loop, which clears the very switches being remembered.
        RememberSwitches();
        for (int k : kBypassed)
            ClearObjectEffectOn(m_object, k);
    } else {
        // Only effects that were on come back; the rest stay off.
        for (size_t i = 0; i < m_rememberedSwitches.size(); ++i)
            if (m_rememberedSwitches[i])
                SetObjectEffectOn(m_object, kBypassed[i]);
    }
    RefreshPreview();
}

// Writes to the other objects at once and does not wait for OK. The dialog's own object is
// unchanged, so no new preview is needed.
void CVideoCleaningDlg::ApplyToAll()
{
    if (!m_project || !m_object)
        return;
    // Held for the whole walk, so the player's thread does not render from half-copied values.
    win::CriticalSectionGuard guard(RenderLock());
    for (ListNode* t = FirstNode(&m_project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* other = AsEntry(n);
            // Entries without a source, and those that are neither picture nor video, have nothing
            // to restore and are left unmarked.
            if (other == m_object || !IsPictureOrVideo(other))
                continue;
            CopyRestorationValues(*other, *m_object);
            other->flags |= kEntryChanged;
        }
}

void CVideoCleaningDlg::accept()
{
    // The player ends first: OK's values are final.
    m_player.reset();
    if (m_object) {
        // A checked Bypass never survives OK.
        for (size_t i = 0; i < m_rememberedSwitches.size(); ++i)
            if (m_rememberedSwitches[i])
                SetObjectEffectOn(m_object, kBypassed[i]);
        m_object->flags |= kEntryChanged;
    }
    if (m_project) {
        // Called once the switches and the changed mark are final, so that the project is complete
        // when the undo step is made.
        CreateUndoProjekt(m_project);
        ++m_project->changeCounter;
    }
    CMyBeautyDialog::accept();
}

// The caller must hold the render lock and keep it while using the result, because the picture
// belongs to the source that the player's thread also reads.
const PackedDIB* CVideoCleaningDlg::CurrentSourcePicture()
{
    if (!m_object || !m_object->sourceTrack)
        return nullptr;
    int32_t const flags = m_object->sourceTrack->sampleFlags;
    if (!(flags & (kSamplePicture | kSampleVideo)))
        return nullptr;
    // A decoded still picture is the same at each position, so it is returned without regard to
    // the fader.
    if (flags & kSamplePicture)
        if (const PackedDIB* picture = GetProjectPicture(m_object->sourceProjekt))
            return picture;
    // Not decoded yet, or a video: as the renderer takes it.
    int32_t const time = m_position->value();
    win::RECT const area { 0, 0, kPreviewWidth, kPreviewHeight };
    // Passes both the source position and the timeline position; the fader counts in timeline
    // samples.
    return GetObjectSourceFrame(
        m_object->sourceProjekt, m_object, TimelineToSource(m_object, time), time, area, 0);
}

// The one gate for redraws. Loading the pages would otherwise post a redraw for each fader, and
// during playback the ticks redraw anyway.
void CVideoCleaningDlg::RefreshPreview()
{
    if (m_settingUp || !m_player || m_player->IsPlaying())
        return;
    // Returns at once. When a fader is dragged quickly the player drops the outdated positions and
    // draws the newest.
    m_player->PostScroll(m_position->value());
}

} // namespace vistrel
