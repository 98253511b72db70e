#pragma once
// The copy window of an audio-CD copy ("Copying audio data...", modeless):
// progress bar and percentage, the "Reading", "Writing" and "Synchronizing"
// marks, the list of read events, and Cancel (or Escape), which ends the
// copy. CMyDAC is the copier that shows its callbacks there; each callback
// lets the window handle what waits for it.
//
// Thread: the user-interface thread.

#include "media/cd/CdTracks.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;

namespace vistrel {

class CCopyDlg : public QDialog {
public:
    CCopyDlg();
    bool Cancelled() const { return m_cancelled; }
    QProgressBar* bar = nullptr;
    QCheckBox* reading = nullptr;
    QCheckBox* writing = nullptr;
    QCheckBox* synchronizing = nullptr;
    QListWidget* events = nullptr;
    QLabel* percent = nullptr;

protected:
    void reject() override;

private:
    bool m_cancelled = false;
};

class CMyDAC final : public CDAC {
public:
    CMyDAC(cd::Disc* disc, CHDSave* writer, int32_t start, int32_t length, const std::string& title);
    CCopyDlg& Window() { return m_window; }

private:
    void CopyBegins() override;
    void Progress(float percent) override;
    void ReadingOn() override;
    void ReadingOff() override;
    void SynchronizingOn() override;
    void SynchronizingOff() override;
    void WritingOn() override;
    void WritingOff() override;
    void SynchronizationError() override;
    void ReadAgain(int32_t sector, int32_t count) override;
    void Skipped(int32_t sector, int32_t count) override;
    void CopyEnds() override;
    // One waiting window message handled, then the window's Cancel obeyed.
    void Pump();

    CCopyDlg m_window;
    std::string m_title;
};

} // namespace vistrel
