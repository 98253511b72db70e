/*
 * Runs a modeless progress window for a job that stays in its own loop and calls in here. A job
 * either uses Create, SetPosition and CheckCancel itself or goes through the callback methods
 * Begin, SetPos, KeepGoing and End, which build on the same window. `m_exists` tells whether the
 * window is up and gates the updates; `m_divisor`, set in Begin, scales the positions given to
 * SetPos.
 */
#include "controls/dialogs/ProgressDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/ProgressRules.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace vistrel {

namespace {

    // The window's size and places in pixels (the 186 x 63 dialog-unit
    // layout at the program's dialog font).
    constexpr QSize kWindowSize(280, 104);
    constexpr QRect kPercentRect(20, 8, 240, 16);
    constexpr QRect kBarRect(22, 29, 236, 20);
    constexpr QRect kTimeLeftRect(20, 52, 240, 14);
    constexpr QRect kCancelRect(100, 72, 80, 24);

} // namespace

CProgressDlg1::CProgressDlg1(const char* titleFormat)
    : QDialog(nullptr)
    , m_titleFormat(titleFormat ? titleFormat : "")
{
}

CProgressDlg1::~CProgressDlg1()
{
    if (m_exists)
        DestroyWindow();
}

void CProgressDlg1::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

int CProgressDlg1::Create(QWidget* owner)
{
    QWidget* parent = owner ? owner->window() : nullptr;
    // The Qt::Dialog flag has to be passed again, since setParent without flags would make this a
    // child widget inside the parent instead of a window.
    setParent(parent, Qt::Dialog);
    m_owner = owner;
    // An owner that is already disabled here stays disabled when DestroyWindow runs.
    m_ownerWasEnabled = owner && owner->isEnabled() ? 1 : 0;
    setModal(false);
    ApplyPlainDialogLook(*this);
    setFixedSize(kWindowSize);

    // The controls are built once; a later Create keeps them, and OnInitDialog resets the bar.
    if (!m_bar) {
        m_percent = new QLabel(QStringLiteral(" 0 %"), this);
        m_percent->setObjectName(QStringLiteral("1004"));
        m_percent->setAlignment(Qt::AlignCenter);
        m_percent->setGeometry(kPercentRect);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("1003"));
        m_bar->setTextVisible(false);
        m_bar->setGeometry(kBarRect);
        m_timeLeft = new QLabel(this);
        m_timeLeft->setObjectName(QStringLiteral("1005"));
        m_timeLeft->setAlignment(Qt::AlignCenter);
        m_timeLeft->setGeometry(kTimeLeftRect);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cancel->setObjectName(QStringLiteral("2"));
        m_cancel->setGeometry(kCancelRect);
        connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    }
    OnInitDialog();
    m_exists = true;
    m_clock.start();
    show();
    return 1;
}

void CProgressDlg1::OnInitDialog()
{
    m_bar->setRange(m_minimum, m_maximum);
    m_bar->setValue(m_minimum);
    m_lastPercent = 0;
    m_cancelled = 0;
    std::optional<std::string> const resource
        = m_titleId ? res::LoadString(uint32_t(m_titleId)) : std::optional<std::string>();
    if (resource)
        setWindowTitle(QString::fromStdString(*resource));
    else if (!m_titleFormat.empty())
        setWindowTitle(QString::fromStdString(FillPercentFormat(m_titleFormat, 0)));
    else
        setWindowTitle(QStringLiteral("Progress dialog"));
}

// QDialog::reject is not called, so nothing hides the window. Qt's close event also comes through
// here, so the title bar's close button works as Cancel.
void CProgressDlg1::reject() { m_cancelled = 1; }

void CProgressDlg1::PumpMessages() { ui::PumpEvents(); }

void CProgressDlg1::SetPosition(int position)
{
    PumpMessages();
    // Tested after the pump, because an event let through there, such as the close posted by End,
    // may have taken the window down.
    if (!m_exists)
        return;
    m_bar->setValue(position);
    UpdatePercent(position);
    UpdateTimeLeft(position);
}

void CProgressDlg1::UpdatePercent(int position)
{
    int const p = ProgressPercent(position, m_minimum, m_maximum);
    if (p == m_lastPercent)
        return;
    QString const text = QString::fromStdString(FillPercentFormat("%d%c", p));
    if (m_percent->text() != text)
        m_percent->setText(text);
    if (!m_titleFormat.empty())
        setWindowTitle(QString::fromStdString(FillPercentFormat(m_titleFormat, p)));
    m_lastPercent = p;
}

void CProgressDlg1::UpdateTimeLeft(int position)
{
    // Measured from the bar's own range: with 100 to 300, position 150 counts as 50 of 200. The
    // 64-bit operands keep the subtractions from overflowing on wide ranges.
    QString const text = QString::fromStdString(
        TimeLeftText(m_clock.elapsed(), int64_t(position) - m_bar->minimum(), int64_t(m_bar->maximum()) - m_bar->minimum()));
    if (m_timeLeft->text() != text)
        m_timeLeft->setText(text);
}

int CProgressDlg1::CheckCancel()
{
    PumpMessages();
    // The session ending cancels as the Cancel button does.
    int const cancelled = m_cancelled || ui::SessionEnding() ? 1 : 0;
    // Cleared once read, so one press is reported once and the job has to act on that answer.
    m_cancelled = 0;
    return cancelled;
}

void CProgressDlg1::DestroyWindow()
{
    if (m_owner && m_ownerWasEnabled)
        m_owner->setEnabled(true);
    m_exists = false;
    hide();
}

win::HRESULT CProgressDlg1::SetText(const char* text)
{
    if (text && m_exists)
        setWindowTitle(QString::fromStdString(text));
    return win::S_OK;
}

win::HRESULT CProgressDlg1::Begin(const char* text, int32_t lower, int32_t upper)
{
    if (!m_exists)
        Create(nullptr);
    if (!m_exists)
        return win::E_FAIL;
    if (text)
        setWindowTitle(QString::fromStdString(text));
    // SetPos divides by the same value: were it 4, a range of 0 to 1000 would become 0 to 250 and
    // SetPos(500) would move the bar to 125.
    m_divisor = ProgressDivisor(lower, upper);
    lower /= m_divisor;
    upper /= m_divisor;
    m_bar->setRange(lower, upper);
    m_bar->setValue(lower);
    // The percentage follows the bar's range, so that text and bar agree.
    m_minimum = lower;
    m_maximum = upper;
    // Reset with the label: if 40 were left over, a first update at 40 would be skipped by
    // UpdatePercent and the label would stay at 0.
    m_lastPercent = 0;
    m_percent->setText(QStringLiteral(" 0 %"));
    m_timeLeft->clear();
    m_clock.restart();
    return win::S_OK;
}

win::HRESULT CProgressDlg1::SetPos(int32_t position)
{
    if (m_exists)
        SetPosition(position / m_divisor);
    return win::S_OK;
}

win::HRESULT CProgressDlg1::End()
{
    // `m_exists` is tested again when the posted call runs, as DestroyWindow may have been called
    // meanwhile. With `this` as context, Qt drops the call if the object is gone.
    if (m_exists) {
        // Posted, as a close message would be: the window goes once the
        // caller is back in the event loop.
        QMetaObject::invokeMethod(this, [this] { if (m_exists) DestroyWindow(); }, Qt::QueuedConnection);
    }
    return win::S_OK;
}

win::HRESULT CProgressDlg1::EndJob() { return End(); }

// Uses up the cancel flag through CheckCancel: after one press of Cancel it gives 0 once, then 1
// again unless the session is ending.
int CProgressDlg1::KeepGoing() { return CheckCancel() ? 0 : 1; }

win::HRESULT CProgressDlg1::ShowError(const char* text)
{
    if (text)
        ui::ShowMessageBox(text, windowTitle().toStdString(), ui::MB_OK | ui::MB_ICONERROR);
    return win::S_OK;
}

win::HRESULT CProgressDlg1::Notify(int32_t, int32_t, int32_t) { return win::S_OK; }

} // namespace vistrel
