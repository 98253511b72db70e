/*
 * Builds one label, text and bar per row and refills them from the video stop-watches on each tick
 * of a timer. The update period is read from the profile during construction, changed in memory by
 * the Set button, and written back when the dialog gets its close event. The timer runs while the
 * stop-watches record, so the check box switches both together. A global pointer holds the open
 * dialog: the toggle function fills it, and the close event or the destructor clears it. A row
 * value of -1 means that the row is out of use.
 */
#include "video/PerformanceDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"
#include "video/StopWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vistrel {

namespace {

    // A QPointer turns null by itself when the dialog is deleted, for instance together with its
    // parent, so the functions below need only a null test.
    QPointer<CPerformance> s_dialog;

    constexpr const char* kSection = "Video Settings";
    constexpr const char* kPeriodKey = "Performance Update Period";
    constexpr int32_t kDefaultPeriod = 500;
    constexpr int32_t kMaxPeriod = 1000000;

    // The bars in the skin's hand: a dark 1-px framed track with the
    // accent as fill, corners of 2 px.
    constexpr const char* kBarStyle
        = "QProgressBar { background: #1F2124; border: 1px solid #3B3F45; border-radius: 2px; }"
          "QProgressBar::chunk { background: #4A9EFF; border-radius: 1px; }";
    constexpr const char* kValueStyle = "color: #9BA1A8;";
    constexpr const char* kCheckStyle
        = "QCheckBox { color: #E8E9EB; spacing: 8px; }"
          "QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #5E636A; border-radius: 2px;"
          " background: #1F2124; }"
          "QCheckBox::indicator:hover { border-color: #9BA1A8; }"
          "QCheckBox::indicator:checked { background: #4A9EFF; border-color: #4A9EFF; }";

    // A stored number outside 1 to kMaxPeriod is replaced rather than clamped: 0 or 2000000 in the
    // profile both give 500, so the timer never starts with a zero or negative interval.
    int32_t StoredPeriod()
    {
        std::string const ini = ProgramIniPath().string();
        int32_t const period = int32_t(win::GetPrivateProfileInt(kSection, kPeriodKey, kDefaultPeriod, ini.c_str()));
        return period >= 1 && period <= kMaxPeriod ? period : kDefaultPeriod;
    }

    void StorePeriod(int32_t period)
    {
        std::string const ini = ProgramIniPath().string();
        win::WritePrivateProfileString(kSection, kPeriodKey, std::to_string(period).c_str(), ini.c_str());
    }

    // Gives the widget its control id as object name, so id 308 becomes "308" and the child can be
    // found by that name.
    QString Named(QWidget* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget->objectName();
    }

} // namespace

// Blanks around the number are accepted, so " 250 " gives 250, while an empty text, "1.5", "0" and
// "1000001" all give -1. The range test comes before the narrowing to 32 bits, so a huge number
// cannot wrap into a valid one.
int32_t ParsePerformancePeriod(const QString& text)
{
    bool ok = false;
    long long const value = text.trimmed().toLongLong(&ok);
    return ok && value >= 1 && value <= kMaxPeriod ? int32_t(value) : -1;
}

// The widgets are children of the dialog and are deleted with it. The signals are connected before
// OnInitDialog runs, because that call may already start the timer.
CPerformance::CPerformance(QWidget* parent, const std::array<PerformanceRow, kPerformanceRowCount>& rows)
    : QDialog(parent, Qt::Dialog)
    , m_rows(rows)
    , m_period(StoredPeriod())
    , m_parent(parent)
{
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Video performance monitor"));
    ApplyPlainDialogLook(*this);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    for (int32_t i = 0; i < kPerformanceRowCount; ++i) {
        PerformanceRow& row = m_rows[size_t(i)];
        // A nameless row is turned into an unused one here, so that the later code has to test the
        // value alone.
        if (row.name.empty()) {
            row.name = "Not in use";
            row.value = -1;
        }
        RowWidgets& w = m_widgets[size_t(i)];
        w.label = new QLabel(QString::fromStdString(row.name), this);
        w.value = new QLabel(this);
        w.value->setStyleSheet(kValueStyle);
        // Reserves room for a long report text, so the column does not change its width as the
        // numbers grow and shrink.
        w.value->setMinimumWidth(w.value->fontMetrics().horizontalAdvance(
            QStringLiteral("Average 0000.00, Min 0000.00, Max 0000.00, Current: 0000.00")));
        w.bar = new QProgressBar(this);
        w.bar->setTextVisible(false);
        w.bar->setFixedSize(120, 8);
        w.bar->setStyleSheet(kBarStyle);
        grid->addWidget(w.label, i, 0);
        grid->addWidget(w.value, i, 1);
        grid->addWidget(w.bar, i, 2, Qt::AlignVCenter);
        // The widgets of an unused row are created all the same and only hidden, so m_widgets
        // holds no null pointer and the row accessors work for each valid index.
        bool const used = row.value != -1;
        w.label->setVisible(used);
        w.value->setVisible(used);
        w.bar->setVisible(used);
    }

    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    Named(reset, kResetButton);
    m_enable = new QCheckBox(this);
    Named(m_enable, kEnableCheck);
    m_enable->setStyleSheet(kCheckStyle);
    auto* setPeriod = new QPushButton(QStringLiteral("Set update perdiod to:"), this);
    Named(setPeriod, kSetPeriodButton);
    m_periodEdit = new QLineEdit(QString::number(m_period), this);
    Named(m_periodEdit, kPeriodEdit);
    m_periodEdit->setFixedWidth(72);
    m_periodEdit->setAlignment(Qt::AlignRight);
    // In a dialog push buttons are auto-default unless told otherwise, and Enter in the period box
    // would then click one of them.
    for (QPushButton* button : { reset, setPeriod })
        button->setAutoDefault(false);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(reset);
    controls->addWidget(m_enable);
    controls->addStretch(1);
    controls->addWidget(setPeriod);
    controls->addWidget(m_periodEdit);
    controls->addWidget(new QLabel(QStringLiteral("ms"), this));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addLayout(grid);
    layout->addLayout(controls);

    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { UpdateRows(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(setPeriod, &QPushButton::clicked, this, [this] { OnSetPeriod(); });
    // Uses clicked and not toggled: clicked is sent for user actions only, so the setChecked call
    // in OnInitDialog does not switch the recording.
    connect(m_enable, &QCheckBox::clicked, this, [this](bool checked) { OnEnableClicked(checked); });
    OnInitDialog();
}

CPerformance::~CPerformance()
{
    if (s_dialog == this)
        s_dialog = nullptr;
}

void CPerformance::OnInitDialog()
{
    for (int32_t i = 0; i < kPerformanceRowCount; ++i) {
        const PerformanceRow& row = m_rows[size_t(i)];
        if (row.value != -1)
            m_widgets[size_t(i)].bar->setRange(row.low, row.high);
    }
    // One stage stands for all of them here, as the check box switches all the stop-watches
    // together.
    bool const recording = VideoStopWatch(VideoStage::DrawBmpAvi).IsEnabled();
    m_enable->setChecked(!recording);
    m_enable->setText(recording ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    if (recording)
        m_timer.start(m_period);
}

void CPerformance::UpdateRows()
{
    for (int32_t i = 0; i < kPerformanceRowCount; ++i) {
        PerformanceRow& row = m_rows[size_t(i)];
        RowWidgets& w = m_widgets[size_t(i)];
        if (row.value == -1)
            continue;
        // The row number is used directly as the stage number, so the rows must be passed in the
        // order of VideoStage.
        CStopWatch& watch = VideoStopWatch(VideoStage(i));
        const char* report = watch.GetReportText();
        row.value = long(watch.GetCurrent());
        // A stop-watch without a report text yet shows its bare last value with the row's unit,
        // such as "12 ms".
        if (report && *report) {
            w.value->setText(QString::fromLatin1(report));
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%ld %s", row.value, row.unit.c_str());
            w.value->setText(QString::fromLatin1(text));
        }
        // QProgressBar ignores a value outside its range and would keep the old bar; clamped, a
        // value of 250 on a bar of 0 to 100 shows it full.
        w.bar->setValue(std::clamp(int(row.value), w.bar->minimum(), w.bar->maximum()));
    }
}

QString CPerformance::RowText(int32_t row) const { return m_widgets[size_t(row)].value->text(); }
int CPerformance::RowBarValue(int32_t row) const { return m_widgets[size_t(row)].bar->value(); }
// Asks isHidden instead of isVisible, so the answer is also right before the dialog itself has
// been shown.
bool CPerformance::RowVisible(int32_t row) const { return !m_widgets[size_t(row)].label->isHidden(); }

void CPerformance::OnEnableClicked(bool checked)
{
    // Ticked means recording is off; the text names what a click does.
    EnableVideoStopWatches(!checked);
    if (checked) {
        m_enable->setText(QStringLiteral("Enable"));
        m_timer.stop();
    } else {
        m_enable->setText(QStringLiteral("Disable"));
        m_timer.start(m_period);
    }
}

// The texts and bars keep their old contents until the next UpdateRows.
void CPerformance::OnReset() { ResetVideoStopWatches(); }

// The new period lives in m_period until the dialog gets its close event, which writes it to the
// profile.
void CPerformance::OnSetPeriod()
{
    int32_t const period = ParsePerformancePeriod(m_periodEdit->text());
    if (period < 0) {
        // Not a period: the edit box shows the one in use again.
        m_periodEdit->setText(QString::number(m_period));
        m_periodEdit->setFocus();
        return;
    }
    m_period = period;
    // Starting a running timer restarts it with the new interval. While recording is off the timer
    // stays stopped, and OnEnableClicked picks up the new period later.
    if (m_timer.isActive() || !m_enable->isChecked())
        m_timer.start(m_period);
}

// Qt offers a key to the focused child first, so only keys it leaves unhandled arrive here. Each
// forwarded key is a new event, because postEvent takes ownership of what it is given and the
// original belongs to the caller.
void CPerformance::keyPressEvent(QKeyEvent* event)
{
    int const key = event->key();
    if (key == Qt::Key_Space) {
        // Plays and stops, as anywhere in the program.
        if (QWidget* main = m_parent ? m_parent->window() : nullptr)
            QApplication::postEvent(main, new QKeyEvent(QEvent::KeyPress, key, event->modifiers(), event->text()));
        return;
    }
    // F4 and Escape stay with the dialog, and so does each key while the period box has the focus,
    // so that typing there does not trigger the program's shortcuts.
    if (key != Qt::Key_F4 && key != Qt::Key_Escape && focusWidget() != m_periodEdit && m_parent) {
        QApplication::postEvent(m_parent, new QKeyEvent(QEvent::KeyPress, key, event->modifiers(), event->text()));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The global pointer is cleared first, since a dialog with WA_DeleteOnClose is deleted later and
// must not be reached through it in the meantime.
void CPerformance::closeEvent(QCloseEvent* event)
{
    if (s_dialog == this)
        s_dialog = nullptr;
    m_timer.stop();
    StorePeriod(m_period);
    QDialog::closeEvent(event);
}

// Escape arrives here from QDialog::keyPressEvent and is led on to closeEvent, where the timer is
// stopped and the period stored.
void CPerformance::reject() { close(); }

void ToggleVideoPerformanceDialog(QWidget* parent)
{
    if (s_dialog) {
        s_dialog->close();
        return;
    }
    std::array<PerformanceRow, kPerformanceRowCount> rows;
    // The start value 0 marks the row as used; -1 would hide it.
    for (int32_t i = 0; i < kPerformanceRowCount; ++i)
        rows[size_t(i)] = { VideoStageName(VideoStage(i)), "ms", 0, 0, 100 };
    s_dialog = new CPerformance(parent, rows);
    s_dialog->show();
    // Fills the rows at once: the first tick is a whole period away, and with recording off there
    // is no tick at all.
    s_dialog->UpdateRows();
}

CPerformance* VideoPerformanceDialog() { return s_dialog; }

void UpdateVideoPerformanceDialog()
{
    if (s_dialog)
        s_dialog->UpdateRows();
}

} // namespace vistrel
