/*
 * Shows live engine counters in a small tool window that a timer refills. ShowMemoryDisplay
 * creates the single instance and keeps it in s_display, which the destructor clears again. The
 * constructor builds the labels from kRows plus three extra ones, and FillRows then finds each
 * label by its control id, so both must use the same ids. The drive list is read once, at
 * construction.
 */
#include "controls/dialogs/MemoryDisplay.h"

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DriveHelpers.h"
#include "editing/TimeFormats.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    CMemoryDisplay* s_display = nullptr;
    // Counted anew only by ShowMemoryDisplay; the timer just repaints the last count.
    int32_t s_freeTlsSlots = 0;

    struct Row {
        int control;
        const char* label;
        int counter; ///< -1: the sum of a group (see RowValue)
    };
    // The third value is an index into MemTypeCounters() and is used unchecked, so it must stay
    // below kMemTypeCount or be -1.
    constexpr Row kRows[] = {
        { 206, "Base", 0 }, { 207, "PLE", 1 }, { 209, "PLE Pool", 2 }, { 218, "BE", 3 }, { 219, "BE POOL", 4 },
        { 208, "PE", 5 }, { 213, "Pages", 6 }, { 211, "PI", 7 }, { 210, "SI", 8 }, { 220, "FSI", 9 },
        { 212, "Pointer", 10 }, { 214, "Blocks", 11 }, { 215, "Temporär", 12 }, { 216, "Buffer", 13 },
        { 223, "wHdr/inst", 14 }, { 312, "Graphics", 17 }, { 313, "Title", 25 }, { 314, "Beat analysis", -1 },
        { 315, "Object playback", 31 }, { 316, "Effect buffers", 32 }, { 317, "PPE", 35 },
        { 227, "AVI-BPM-Cache", 19 }, { 228, "VideoMonitor", 33 }, { 229, "SI Display C", 20 },
        { 230, "PLE Display C", 21 }, { 231, "malloc/free", 36 }, { 1059, "DIB", 41 },
    };

    int64_t RowValue(const Row& row, const std::array<int32_t, kMemTypeCount>& counters)
    {
        if (row.counter >= 0)
            return counters[size_t(row.counter)];
        // The cast of the first term makes the whole addition run in 64 bits, so the four 32-bit
        // counters cannot overflow it.
        return int64_t(counters[30]) + counters[37] + counters[39] + counters[40];
    }

    QString MemoryGrouped(int64_t n) { return QString::fromStdString(FormatNumberGrouped64(n)); }

} // namespace

CMemoryDisplay::CMemoryDisplay(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    // Closing destroys the object, so the destructor has to clear s_display.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8("Speicherübersicht"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    constexpr int kPerColumn = 10;
    int n = 0;
    auto addRow = [&](int id, const char* label) {
        // Fills downwards, ten rows to a column, each column taking two grid columns for label and
        // value. "Summe" comes after the 27 table rows, so n = 27 gives grid column 4, row 7.
        int const column = (n / kPerColumn) * 2, row = n % kPerColumn;
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
        QLabel* value = MakeLabel(*this, id, QString());
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(90);
        grid->addWidget(value, row, column + 1);
        ++n;
    };
    for (const Row& row : kRows)
        addRow(row.control, row.label);
    addRow(217, "Summe");
    addRow(225, "TLS:");
    addRow(221, "Offene Dateien:");
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Drives:"), this));
    auto* drives = new QListWidget(this);
    drives->setObjectName(QStringLiteral("226"));
    drives->setMinimumHeight(90);
    for (const std::string& line : DriveFreeSpaceLines(1))
        drives->addItem(QString::fromStdString(line));
    layout->addWidget(drives);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* close = MakeButton(*this, 1, QStringLiteral("Weiter"));
    close->setMinimumWidth(88);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // Filled once by hand, since the first timer tick comes only after 250 ms.
    FillRows();
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &CMemoryDisplay::FillRows);
    m_timer->start();
}

CMemoryDisplay::~CMemoryDisplay()
{
    if (s_display == this)
        s_display = nullptr;
}

void CMemoryDisplay::FillRows()
{
    std::array<int32_t, kMemTypeCount> const counters = MemTypeCounters();
    for (const Row& row : kRows)
        ControlById<QLabel>(*this, row.control)->setText(MemoryGrouped(RowValue(row, counters)));
    // The sum runs over every counter, including those without a row, so it can differ from the
    // total of the rows shown.
    int64_t sum = 0;
    for (int32_t c : counters)
        sum += c;
    ControlById<QLabel>(*this, 217)->setText(MemoryGrouped(sum));
    ControlById<QLabel>(*this, 225)->setText(QString::number(s_freeTlsSlots));
    ControlById<QLabel>(*this, 221)->setText(QString::number(OpenFileCount()));
}

void ShowMemoryDisplay()
{
    // Counted before the early return, so repeating the command with the window open still renews
    // the number, which appears at the next tick.
    s_freeTlsSlots = CountFreeTlsSlots();
    if (s_display)
        return;
    // Taken before the new window is shown, because showing it can change which window is active.
    QWidget* main = QApplication::activeWindow();
    s_display = new CMemoryDisplay(main);
    s_display->show();
    if (main)
        main->activateWindow();
}

CMemoryDisplay* TheMemoryDisplay() { return s_display; }

} // namespace vistrel
