/*
 * Shows a running copy in a small window and lets the user end it. The copy runs synchronously on
 * the user-interface thread, so each CMyDAC callback updates the window and then calls Pump, which
 * handles waiting events and passes a cancel on to StopCopy. The cancel flag is never reset, so a
 * window serves a single copy.
 */
#include "media/cd/CopyWindow.h"

#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

CCopyDlg::CCopyDlg()
{
    setObjectName("CdCopyWindow");
    setWindowTitle("Copying audio data...");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    percent = new QLabel("0 %", this);
    percent->setMinimumWidth(60);
    row->addWidget(bar, 1);
    row->addWidget(percent);
    layout->addLayout(row);
    auto* marks = new QHBoxLayout();
    reading = new QCheckBox("Reading", this);
    writing = new QCheckBox("Writing", this);
    synchronizing = new QCheckBox("Synchronizing", this);
    for (QCheckBox* box : { reading, writing, synchronizing }) {
        // The marks only display state: neither mouse nor keyboard may toggle them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        marks->addWidget(box);
    }
    layout->addLayout(marks);
    events = new QListWidget(this);
    events->setMinimumHeight(90);
    layout->addWidget(events);
    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(420, 240);
}

// Does not call QDialog's own reject, so Cancel, Escape or the title bar's close button set the
// flag and leave the window open until CopyEnds hides it.
void CCopyDlg::reject() { m_cancelled = true; }

// When the base constructor finds an error, Copy returns before CopyBegins and the window is never
// shown.
CMyDAC::CMyDAC(cd::Disc* disc, CHDSave* writer, int32_t start, int32_t length, const std::string& title)
    : CDAC(disc, writer, start, length)
    , m_title(title)
{
}

void CMyDAC::Pump()
{
    ui::PumpEvents(QEventLoop::AllEvents, 5);
    // The session ending stops the copy as Cancel does.
    if (m_window.Cancelled() || ui::SessionEnding())
        StopCopy();
}

void CMyDAC::CopyBegins()
{
    m_window.setWindowTitle(QString::fromStdString(m_title));
    m_window.bar->setRange(0, 100);
    m_window.show();
    Pump();
}

void CMyDAC::Progress(float percent)
{
    // The bar drops the fraction while the text keeps five significant digits: 33.33333 shows as
    // 33 and 33.333 %.
    m_window.bar->setValue(int(percent));
    m_window.percent->setText(QString::number(double(percent), 'g', 5) + " %");
    Pump();
}

void CMyDAC::ReadingOn() { m_window.reading->setChecked(true); Pump(); }
void CMyDAC::ReadingOff() { m_window.reading->setChecked(false); Pump(); }
void CMyDAC::SynchronizingOn() { m_window.synchronizing->setChecked(true); Pump(); }
void CMyDAC::SynchronizingOff() { m_window.synchronizing->setChecked(false); Pump(); }
// Copy sends this with the first block of samples and WritingOff once after the read, so the mark
// stays set in between.
void CMyDAC::WritingOn() { m_window.writing->setChecked(true); Pump(); }
void CMyDAC::WritingOff() { m_window.writing->setChecked(false); Pump(); }

void CMyDAC::SynchronizationError()
{
    m_window.events->addItem("Synchronisationsfehler");
    Pump();
}

void CMyDAC::ReadAgain(int32_t sector, int32_t count)
{
    m_window.events->addItem(
        QString("Erneutes Lesen von %1Sektoren ab dem Sektor %2").arg(count).arg(sector));
    Pump();
}

void CMyDAC::Skipped(int32_t sector, int32_t count)
{
    m_window.events->addItem(QString("%1Sektoren ab dem Sektor %2ausgelassen").arg(count).arg(sector));
    Pump();
}

void CMyDAC::CopyEnds()
{
    // Copy has settled its error code by now, so a cancel handled by this last Pump no longer
    // changes the result.
    m_window.hide();
    Pump();
}

} // namespace vistrel
