/*
 * Keeps three things in step: the values in the controls, the ReverbState being edited and the
 * response picture. A user action reaches a handler, which takes the new value, writes it to the
 * state where that applies, refreshes the partner control and, for time, intensity and mode, asks
 * for a repaint. Reverb() decides whether time and intensity reach the state or stay in the
 * dialog, and also picks the range of the time bar. m_updating marks bar changes made by code, so
 * that a bar set from an edit does not return through its own handler.
 */
#include "audio/ReverbDialog.h"

#include "audio/PlaybackControl.h"
#include "audio/Reverb.h"
#include "controls/SmallRoutines.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Messages.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    QString ReverbId(int id) { return QString::number(id); }

    // The response picture: a black field from (40, 250) to (440, 350) with
    // a 0 dB line across its middle and one second every 40 pixels.
    constexpr int kLeft = 40;
    // 400 pixels for ten seconds, so one pixel is 25 ms; paintEvent relies on this scale.
    constexpr int kRight = 440;
    constexpr int kTop = 250;
    constexpr int kMiddle = 300;
    constexpr int kBottom = 350;
    constexpr int kMinimumHeight = 387;

    double Number(const QLineEdit* edit) { return edit->text().trimmed().toDouble(); }

    // The reverb fields Cancel puts back.
    struct ReverbValues {
        // OpenReverbDialog fills these fields by position, so their order must match its
        // initialiser.
        float roomSizeMs;
        float reverbTimeMs;
        float dryFraction;
        float damping;
    };

} // namespace

// Creates and names the widgets, sets the start values and connects the signals last, so that
// filling the controls runs no handler and leaves the state untouched. Both pointers are kept, so
// the owner and the state must outlive the dialog.
CEcho::CEcho(const ReverbOwner* owner, int32_t time, int32_t intensity, int32_t mode, ReverbState* state,
    QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
    , m_intensity(intensity)
    , m_time(time)
    , m_mode(mode)
    , m_state(state)
{
    setWindowTitle(tr("Reverb Effect"));
    setObjectName(ReverbId(kReverbDialogTemplate));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    resize(560, kMinimumHeight);
    setMinimumHeight(kMinimumHeight);

    auto edit = [this](QWidget* parent, int id, int x, int y, int w) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(ReverbId(id));
        e->setGeometry(x, y, w, 22);
        return e;
    };
    auto button = [this](QWidget* parent, int id, const QString& text, int x, int y, int w) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(ReverbId(id));
        b->setGeometry(x, y, w, 24);
        // QDialog makes push buttons auto-default unless told otherwise; a focused one would then
        // take Enter instead of OK.
        b->setAutoDefault(false);
        return b;
    };
    auto label = [](QWidget* parent, const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    auto bar = [this](QWidget* parent, int id, Qt::Orientation o, QRect r) {
        auto* b = new QScrollBar(o, parent);
        b->setObjectName(ReverbId(id));
        b->setGeometry(r);
        b->setSingleStep(1);
        b->setPageStep(10);
        return b;
    };

    // Reverb time.
    auto* timeGroup = new QGroupBox(tr("Reverb Time"), this);
    timeGroup->setGeometry(10, 8, 180, 212);
    label(timeGroup, tr("BPM:"), 10, 24, 60)->hide();
    m_bpmEdit = edit(timeGroup, kReverbBpmEdit, 70, 24, 70);
    m_bpmEdit->hide();
    label(timeGroup, tr("Millisec.:"), 10, 26, 60);
    m_timeEdit = edit(timeGroup, kReverbTimeEdit, 70, 26, 70);
    auto* t1000 = button(timeGroup, kReverbTime1000, tr("1000 ms"), 10, 70, 130);
    auto* t500 = button(timeGroup, kReverbTime500, tr("500 ms"), 10, 104, 130);
    auto* t200 = button(timeGroup, kReverbTime200, tr("200 ms"), 10, 138, 130);
    m_timeBar = bar(timeGroup, kReverbTimeBar, Qt::Vertical, QRect(150, 24, 18, 176));

    // Intensity.
    auto* intensityGroup = new QGroupBox(tr("Intensity in %"), this);
    intensityGroup->setGeometry(200, 8, 130, 212);
    m_intensityEdit = edit(intensityGroup, kReverbIntensityEdit, 10, 26, 70);
    auto* i95 = button(intensityGroup, kReverbIntensity95, tr("95 %"), 10, 70, 80);
    auto* i80 = button(intensityGroup, kReverbIntensity80, tr("80 %"), 10, 104, 80);
    auto* i50 = button(intensityGroup, kReverbIntensity50, tr("50 %"), 10, 138, 80);
    m_intensityBar = bar(intensityGroup, kReverbIntensityBar, Qt::Vertical, QRect(100, 24, 18, 176));

    // Room and tone.
    auto* roomGroup = new QGroupBox(tr("Reverberation properties"), this);
    roomGroup->setGeometry(340, 8, 210, 162);
    label(roomGroup, tr("Size of room :"), 10, 24, 110);
    m_roomEdit = edit(roomGroup, kReverbRoomEdit, 130, 24, 60);
    label(roomGroup, tr("Small"), 10, 52, 40);
    m_roomBar = bar(roomGroup, kReverbRoomBar, Qt::Horizontal, QRect(50, 54, 100, 18));
    label(roomGroup, tr("Large"), 156, 52, 50);
    label(roomGroup, tr("Tone Quality :"), 10, 90, 110);
    m_toneEdit = edit(roomGroup, kReverbToneEdit, 130, 90, 60);
    label(roomGroup, tr("Dark"), 10, 118, 40);
    m_toneBar = bar(roomGroup, kReverbToneBar, Qt::Horizontal, QRect(50, 120, 100, 18));
    label(roomGroup, tr("Bright"), 156, 118, 50);

    // The older delay modes, hidden.
    auto* modeGroup = new QGroupBox(tr("Mode"), this);
    modeGroup->setGeometry(340, 8, 210, 162);
    modeGroup->hide();
    m_modes = new QButtonGroup(this);
    // The position in this table becomes the button id, and SetMode takes that id as the mode, so
    // the order must match ReverbMode.
    const std::pair<int, const char*> modes[] = { { kReverbModeDelay, "1 Delay" }, { kReverbModeFeedback, "Feedback" },
        { kReverbModeMultiTap, "Multi Tap" }, { kReverbModeTrackDelay, "Track Delay" }, { kReverbModeReverb, "Reverb" } };
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(tr(modes[i].second), modeGroup);
        radio->setObjectName(ReverbId(modes[i].first));
        radio->setGeometry(10, 22 + 26 * i, 150, 22);
        m_modes->addButton(radio, i);
    }

    auto* ok = button(this, 1, tr("OK"), 460, 250, 90);
    ok->setDefault(true);
    auto* cancel = button(this, 2, tr("Cancel"), 460, 284, 90);
    auto* test = button(this, kReverbTest, tr("&Test"), 460, 318, 90);
    button(this, 57670, tr("&Help"), 460, 352, 90)->hide();

    // The dialog's start (OnInitDialog): long sample loops may run again.
    KeepProcessing = 1;
    // The mode must be settled before the time bar is set, because TimeMax() depends on it.
    if (!m_owner)
        m_mode = kModeFeedback;
    if (auto* b = m_modes->button(std::clamp(m_mode, 0, 4)))
        b->setChecked(true);
    m_time = std::max(m_time, 1);
    m_bpmEdit->setText(QString::asprintf("%.3f", 60000.0 / m_time));
    SetBar(m_timeBar, TimeMax(), m_time);
    m_timeEdit->setText(QString::number(m_time));
    SetBar(m_intensityBar, 100, m_intensity);
    m_intensityEdit->setText(QString::number(m_intensity));
    if (m_state) {
        // The bars run inverted, so positions count down from the maximum: a room of 20 ms gives
        // 40 - (20 - 10) = 30, and 50 ms, the largest, gives 0.
        m_roomPosition = 40.0f - (m_state->roomSizeMs - 10.0f);
        m_tonePosition = 100.0f - m_state->damping * 100.0f;
        SetBar(m_roomBar, 40, int(m_roomPosition));
        // Rounded, since a float damping times 100 can land just beside a whole number, and
        // truncation could then shift the bar by one step.
        SetBar(m_toneBar, 100, int(std::lround(m_tonePosition)));
        ShowRoom();
        ShowTone();
    } else {
        for (QWidget* w : { static_cast<QWidget*>(m_roomBar), static_cast<QWidget*>(m_toneBar),
                 static_cast<QWidget*>(m_roomEdit), static_cast<QWidget*>(m_toneEdit), Control(kReverbModeReverb) })
            w->setEnabled(false);
    }
    // Without an owner there is nothing to test or to switch (OnShowWindow).
    if (!m_owner)
        for (int id : { kReverbModeDelay, kReverbModeMultiTap, kReverbModeTrackDelay, kReverbModeReverb, kReverbTest })
            Control(id)->setEnabled(false);

    connect(m_timeBar, &QScrollBar::valueChanged, this, [this] { TimeBarMoved(); });
    // textEdited fires for typing but not for setText, so ShowTime causes no echo here. The preset
    // buttons therefore call the handler themselves after setText.
    connect(m_timeEdit, &QLineEdit::textEdited, this, [this] { TimeEdited(); });
    connect(m_bpmEdit, &QLineEdit::editingFinished, this, [this] { BpmLeft(); });
    for (auto [b, ms] : { std::pair { t1000, 1000 }, std::pair { t500, 500 }, std::pair { t200, 200 } })
        connect(b, &QPushButton::clicked, this, [this, ms = ms] {
            m_timeEdit->setText(QString::number(ms));
            TimeEdited();
        });
    connect(m_intensityBar, &QScrollBar::valueChanged, this, [this] { IntensityBarMoved(); });
    connect(m_intensityEdit, &QLineEdit::textEdited, this, [this] { IntensityEdited(); });
    for (auto [b, percent] : { std::pair { i95, 95 }, std::pair { i80, 80 }, std::pair { i50, 50 } })
        connect(b, &QPushButton::clicked, this, [this, percent = percent] {
            m_intensityEdit->setText(QString::number(percent));
            IntensityEdited();
        });
    connect(m_roomBar, &QScrollBar::valueChanged, this, [this] { RoomBarMoved(); });
    // Room and tone are read when the edit is left or Enter is pressed, not on every key: the 3 of
    // a typed 35 is out of range and would at once become 20.
    connect(m_roomEdit, &QLineEdit::editingFinished, this, [this] { RoomLeft(); });
    connect(m_toneBar, &QScrollBar::valueChanged, this, [this] { ToneBarMoved(); });
    connect(m_toneEdit, &QLineEdit::editingFinished, this, [this] { ToneLeft(); });
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) { SetMode(mode); });
    connect(ok, &QPushButton::clicked, this, &CEcho::accept);
    connect(cancel, &QPushButton::clicked, this, &CEcho::reject);
    connect(test, &QPushButton::clicked, this, [this] {
        if (m_owner)
            TogglePlayback(m_owner->project, 0);
    });
}

QWidget* CEcho::Control(int id) const { return findChild<QWidget*>(ReverbId(id)); }

// Sets a bar without running its handler's work: valueChanged arrives while m_updating is set, and
// the bar handlers then return at once. `value` is the logical value, which those handlers read
// back as the maximum minus the bar's own value.
void CEcho::SetBar(QScrollBar* bar, int max, int value)
{
    // The earlier flag is restored, not cleared, so a nested call does not end the guard of an
    // outer one.
    bool const was = m_updating;
    m_updating = true;
    SetInvertedScrollBar(bar, max, value);
    m_updating = was;
}

void CEcho::ShowTime()
{
    bool const was = m_updating;
    m_updating = true;
    m_timeEdit->setText(QString::number(m_time));
    m_updating = was;
}

void CEcho::ShowIntensity() { m_intensityEdit->setText(QString::number(m_intensity)); }

void CEcho::ShowRoom()
{
    if (m_state)
        m_roomEdit->setText(QString::asprintf("%.0f", double(m_state->roomSizeMs)));
}

void CEcho::ShowTone()
{
    if (m_state)
        m_toneEdit->setText(QString::asprintf("%.2f", double(m_state->damping)));
}

void CEcho::TimeBarMoved()
{
    if (m_updating)
        return;
    // Undoes the inversion: with a maximum of 10000, a bar value of 7000 means 3000 ms. The far
    // end gives 0, which reverb mode raises to 1.
    m_time = TimeMax() - m_timeBar->value();
    if (Reverb()) {
        m_time = std::max(m_time, 1);
        m_state->reverbTimeMs = float(m_time);
        InitReverb(m_state);
    }
    ShowTime();
    update();
}

// Runs on every keystroke and moves the bar, but leaves the text alone so that typing is not
// disturbed. In reverb mode an emptied edit counts as 1 and 20000 as 10000, while the edit still
// shows what was typed; accept() checks that text later.
void CEcho::TimeEdited()
{
    int32_t time = std::max(0, int32_t(Number(m_timeEdit)));
    if (Reverb()) {
        time = std::clamp(time, 1, 10000);
        m_state->reverbTimeMs = float(time);
        InitReverb(m_state);
    } else {
        time = std::min(time, 2000);
    }
    m_time = time;
    SetBar(m_timeBar, TimeMax(), m_time);
    update();
}

void CEcho::BpmLeft()
{
    // One beat in milliseconds: 120 gives 60000 / 120 = 500. The floor of 1 keeps empty or zero
    // input from dividing by zero.
    double const bpm = std::max(1.0, Number(m_bpmEdit));
    m_time = int32_t(std::trunc(60000.0 / bpm));
    if (Reverb()) {
        m_state->reverbTimeMs = float(std::clamp(m_time, 1, 10000));
        InitReverb(m_state);
    }
    SetBar(m_timeBar, TimeMax(), m_time);
    ShowTime();
    update();
}

void CEcho::IntensityBarMoved()
{
    if (m_updating)
        return;
    m_intensity = 100 - m_intensityBar->value();
    // The state holds the dry share, the opposite of the intensity: 30 % gives 1 - 0.30 = 0.70.
    // Unlike room size, time and damping, it is written without a call to InitReverb.
    if (Reverb())
        m_state->dryFraction = 1.0f - float(m_intensity) / 100.0f;
    ShowIntensity();
    update();
}

void CEcho::IntensityEdited()
{
    int32_t intensity = int32_t(Number(m_intensityEdit));
    if (Reverb()) {
        intensity = std::clamp(intensity, 0, 100);
        m_state->dryFraction = 1.0f - float(intensity) / 100.0f;
    }
    m_intensity = intensity;
    SetBar(m_intensityBar, 100, m_intensity);
    update();
}

void CEcho::RoomBarMoved()
{
    if (m_updating || !m_state)
        return;
    // A bar value of 10 gives position 30 and so 40 - 30 + 10 = 20 ms, the inverse of the
    // constructor's sum.
    m_roomPosition = float(40 - m_roomBar->value());
    m_state->roomSizeMs = 40.0f - m_roomPosition + 10.0f;
    InitReverb(m_state);
    ShowRoom();
}

// A room outside 10..50 ms, empty text included, becomes 20 and not the nearest limit: 60 turns
// into 20. Text and bar are then written back from the state, so both show the value in use.
void CEcho::RoomLeft()
{
    if (!m_state)
        return;
    double room = Number(m_roomEdit);
    if (room < 10.0 || room > 50.0)
        room = 20.0;
    m_state->roomSizeMs = float(room);
    InitReverb(m_state);
    ShowRoom();
    m_roomPosition = 40.0f - (m_state->roomSizeMs - 10.0f);
    SetBar(m_roomBar, 40, int(m_roomPosition));
}

void CEcho::ToneBarMoved()
{
    if (m_updating || !m_state)
        return;
    m_tonePosition = float(100 - m_toneBar->value());
    // The bar value is the damping in hundredths: 75 gives position 25 and (100 - 25) x 0.01 =
    // 0.75.
    m_state->damping = (100.0f - m_tonePosition) * 0.01f;
    InitReverb(m_state);
    ShowTone();
}

void CEcho::ToneLeft()
{
    if (!m_state)
        return;
    double tone = Number(m_toneEdit);
    if (tone < 0.01 || tone > 1.0)
        tone = 0.75;
    m_state->damping = float(tone);
    InitReverb(m_state);
    ShowTone();
    m_tonePosition = 100.0f - m_state->damping * 100.0f;
    SetBar(m_toneBar, 100, int(std::lround(m_tonePosition)));
}

// Runs on a click, not on setChecked, which emits no idClicked. m_mode is set first because
// TimeMax() reads it. Track delay starts at 100 % and reverb at 30 %; the other modes keep the
// current intensity.
void CEcho::SetMode(int32_t mode)
{
    m_mode = mode;
    if (mode == kModeTrackDelay) {
        m_intensity = 100;
        SetBar(m_intensityBar, 100, m_intensity);
        ShowIntensity();
    } else if (mode == kModeReverb) {
        m_intensity = 30;
        SetBar(m_intensityBar, 100, m_intensity);
        ShowIntensity();
        if (m_state)
            m_time = int32_t(m_state->reverbTimeMs);
    }
    // The time bar ends at 2000 outside reverb mode, so a reverb time of 3000 ms is cut to 2000 on
    // the way to a delay mode.
    if (mode != kModeReverb)
        m_time = std::min(m_time, 2000);
    SetBar(m_timeBar, TimeMax(), m_time);
    ShowTime();
    update();
}

void CEcho::accept()
{
    // The range checks of the edits: the intensity within 0..200 and the
    // time within 0..10000.
    bool numberOk = false;
    // The text is checked, not the member, because the handlers may already have limited the
    // member. toInt also refuses fractions: 12.5 moved the bar as 12 but is rejected here, and the
    // dialog stays open.
    int const intensity = m_intensityEdit->text().trimmed().toInt(&numberOk);
    if (!numberOk || intensity < 0 || intensity > 200) {
        MessageBoxText("Please enter an integer between 0 and 200.");
        m_intensityEdit->setFocus();
        return;
    }
    int const time = m_timeEdit->text().trimmed().toInt(&numberOk);
    if (!numberOk || time < 0 || time > 10000) {
        MessageBoxText("Please enter an integer between 0 and 10000.");
        m_timeEdit->setFocus();
        return;
    }
    QDialog::accept();
}

// Draws from back to front: black field, dim decay, grid, bright decay, green bars. Brightness
// decides whether the decay comes before or after the grid, so that the grid stays visible over a
// dark fill and a bright fill covers it.
void CEcho::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // decay() divides by the time, which an emptied edit can leave at 0.
    m_time = std::max(m_time, 1);
    QPainter painter(this);
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QColor const darkGreen(0, 128, 0);
    QColor const green(0, 255, 0);
    painter.fillRect(QRect(QPoint(kLeft, kTop), QPoint(kRight, kBottom)), Qt::black);

    // 100 % gives 255; 50 % gives 127, which still counts as dim.
    int const shade = int(std::trunc(2.55 * m_intensity));
    auto decay = [&] {
        painter.setPen(QColor(0, std::clamp(shade, 0, 255), 0));
        for (int x = kLeft + 1; x < kRight; ++x) {
            // Half the height of the fill in this column, falling from near 50 to 0 where the
            // elapsed time equals m_time. At 1000 ms, column 20 is 500 ms in and gives 50 x (2 /
            // 1.5 - 1) = 16, and column 40 gives 0. The curve only falls, so the first 0 ends the
            // loop.
            int const height = int(std::trunc(50.0 * (2.0 / ((x - kLeft) * 25.0 / m_time + 1.0) - 1.0)));
            if (height <= 0)
                break;
            painter.drawLine(x, kMiddle - height, x, kMiddle + height);
        }
    };
    bool const fill = m_mode == kModeReverb && m_intensity > 0;
    if (fill && shade < 128) {
        decay();
        painter.setPen(darkGreen);
        painter.drawLine(kLeft, kTop, kRight, kTop);
    }

    // The grid: the 0 dB line, the edges and one line per second.
    painter.setPen(darkGreen);
    for (int y : { kTop, kMiddle, kBottom })
        painter.drawLine(kLeft, y, kRight, y);
    QFontMetrics const metrics(painter.font());
    // drawText takes the baseline; adding the ascent makes y the top of the text.
    auto text = [&](int x, int y, const QString& s) { painter.drawText(x, y + metrics.ascent(), s); };
    for (int x = 80, second = 1; x <= kRight; x += 40, ++second) {
        painter.setPen(darkGreen);
        painter.drawLine(x, kTop, x, kBottom);
        painter.setPen(palette().color(QPalette::WindowText));
        text(x - 5, 235, QString::asprintf("%2d", second));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    text(10, 235, tr("Delay [s]"));
    text(10, 295, tr("0 dB"));

    if (fill && shade >= 128)
        decay();
    painter.setPen(green);
    if (m_mode != kModeTrackDelay) {
        painter.drawLine(kLeft, kMiddle, kLeft, kBottom);
        painter.drawLine(kLeft + 1, kMiddle, kLeft + 1, kBottom);
    }

    // The delay modes: their echoes as bars.
    int const d = m_time * 40 / 1000;
    auto bar = [&](int x, int h) {
        if (x >= kLeft && x < kRight && h > 0)
            painter.drawLine(x, kBottom - h, x, kBottom);
    };
    if ((m_mode == kModeFeedback || m_mode == kModeMultiTap) && d < 400) {
        int h = m_intensity / 2;
        int const spread = m_time * 40 / 5000;
        // Each echo is the one before times the intensity: at 80 % the heights are 40, 32, 25 and
        // so on. The step of d + 1 keeps the loop moving when d is 0, and the cap of 100 below
        // stops echoes from growing at higher intensities.
        for (int x = kLeft + d; h > 0 && x < kRight; x += d + 1) {
            bar(x, h);
            if (m_mode == kModeMultiTap) {
                // Bars to the left of the echo, a fifth of the delay apart: at 2000 ms the spread
                // is 16 pixels, and with h = 40 the bar 16 pixels to the left is 0.6 x 40 = 24
                // tall.
                const double parts[5] = { 0.9, 0.6, 0.4, 0.8, 0.2 };
                for (int k = 0; k < 5; ++k)
                    bar(x - k * spread, int(parts[k] * h));
            }
            h = h * std::min(m_intensity, 100) / 100;
        }
    } else if ((m_mode == kModeSingleDelay || m_mode == kModeTrackDelay) && d < 400) {
        bar(kLeft + d, m_intensity / 2);
    }
}

// Edits leave the dialog through `state` alone; the owner is const and is not written back. Adding
// 1 to the level lets full level reach 100 %: 32767 gives 32768 x 100 / 32768 = 100, and 16383
// gives 50.
int OpenReverbDialog(int templateId, const ReverbOwner& owner, ReverbState* state, QWidget* parent)
{
    (void)templateId; // one template: the reverb dialog's
    ReverbValues kept {};
    // Copied before the dialog runs, since its handlers write to the state at once.
    if (state)
        kept = { state->roomSizeMs, state->reverbTimeMs, state->dryFraction, state->damping };
    CEcho dialog(&owner, owner.time, (owner.level + 1) * 100 / 32768, owner.mode, state, parent);
    int const result = RunDialog(dialog);
    if (result != QDialog::Accepted && state) {
        state->roomSizeMs = kept.roomSizeMs;
        state->reverbTimeMs = kept.reverbTimeMs;
        state->dryFraction = kept.dryFraction;
        state->damping = kept.damping;
        InitReverb(state);
    }
    return result;
}

} // namespace vistrel
