#pragma once
// The progress window of long jobs that run on the user-interface thread: a
// progress bar (1003), the percentage (1004), the time left (1005) and a
// Cancel button (2); the title can carry the percentage. Every position
// update and cancel check lets the waiting events through, so the window
// stays responsive and Cancel can be pressed; other windows' handlers can
// run inside the job.
//
// Cancel only raises a flag that the job polls (CheckCancel, KeepGoing);
// the window stays open until End or the object goes.
//
// Thread: the user-interface thread.

#include "controls/dialogs/UserInterfaceCallback.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vistrel {

class CProgressDlg1 : public QDialog, public CUserInterfaceCallback {
public:
    /// `titleFormat` may hold "%d" (the percentage) and "%c" (the sign).
    explicit CProgressDlg1(const char* titleFormat = nullptr);
    ~CProgressDlg1() override;

    /// Shows the window beside `owner` (or alone without one). 1.
    int Create(QWidget* owner);
    bool WindowExists() const { return m_exists; }

    /// Lets the events through, moves the bar and updates the percentage.
    void SetPosition(int position);
    /// Lets the events through; 1 when Cancel was pressed since the last
    /// check (the flag is cleared).
    int CheckCancel();
    /// Enables the owner again when it was enabled at creation, then closes.
    void DestroyWindow();

    /// Before Create: the range the percentage is taken from (0..100), the
    /// bar's step (10) and a title string id (0: none).
    void SetRange(int minimum, int maximum);
    void SetStep(int step) { m_step = step; }
    void SetTitleId(int id) { m_titleId = id; }

    QProgressBar* Bar() const { return m_bar; }
    int Divisor() const { return m_divisor; }

    win::HRESULT SetText(const char* text) override;
    win::HRESULT Begin(const char* text, int32_t lower, int32_t upper) override;
    win::HRESULT SetPos(int32_t position) override;
    win::HRESULT End() override;
    win::HRESULT EndJob() override;
    int KeepGoing() override;
    win::HRESULT ShowError(const char* text) override;
    win::HRESULT Notify(int32_t a, int32_t b, int32_t c) override;

    /// Cancel and Escape raise the flag; the window stays.
    void reject() override;

private:
    void OnInitDialog();
    void PumpMessages();
    void UpdatePercent(int position);
    void UpdateTimeLeft(int position);

    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_timeLeft = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_divisor = 1;
    int m_titleId = 0;
    std::string m_titleFormat;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_step = 10;
    int m_lastPercent = 0;
    int m_cancelled = 0;
    int m_ownerWasEnabled = 0;
    QPointer<QWidget> m_owner;
    bool m_exists = false;
    QElapsedTimer m_clock;
};

} // namespace vistrel
