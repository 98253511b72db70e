/*
 * Builds two read-only dialogs, one with memory, time and drive figures, the other with the data
 * of a slideshow and the source files it uses. Both constructors collect their values once and put
 * them into labels and a list, so an open dialog does not follow later changes. The Show functions
 * create a new dialog for each call, centre it and run it.
 */
#include "controls/dialogs/InformationDialogs.h"

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/DriveHelpers.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vistrel {

namespace {

    // ctime's form without its closing line feed.
    QString TimeText(time_t when)
    {
        // ctime_r writes up to 26 bytes including the line feed and the closing zero, so the
        // buffer must not become smaller than that.
        char buffer[64] = {};
        ::ctime_r(&when, buffer);
        QString text = QString::fromLatin1(buffer);
        return text.trimmed();
    }

    QLabel* Value(QDialog& dialog, QFormLayout& form, int id, const char* label, const QString& text)
    {
        QLabel* value = MakeLabel(dialog, id, text);
        // Lets the user mark a value, such as a long path, and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form.addRow(QString::fromUtf8(label), value);
        return value;
    }

    void AddOkButton(QDialog& dialog, QVBoxLayout& layout)
    {
        auto* row = new QHBoxLayout;
        row->addStretch();
        QPushButton* ok = MakeButton(dialog, 1, QStringLiteral("OK"));
        ok->setDefault(true);
        ok->setMinimumWidth(88);
        row->addWidget(ok);
        layout.addLayout(row);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    }

    QString Grouped(int64_t n) { return QString::fromStdString(FormatNumberGrouped64(n)); }

} // namespace

int64_t AvailableSystemMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    // Each line is split into a key and a number, and the unit after them is ignored:
    // "MemAvailable: 2048 kB" returns 2048 * 1024 = 2097152 bytes. If the file cannot be opened
    // the loop does not run, and -1 tells the caller that the amount is unknown.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        int64_t kilobytes = 0;
        if (fields >> key >> kilobytes && key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return -1;
}

CSysInfo::CSysInfo(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("System information"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* form = new QFormLayout;
    // The sum is 64 bits wide because the 32-bit counters together can exceed the range of one of
    // them.
    int64_t sum = 0;
    for (int32_t c : MemTypeCounters())
        sum += c;
    // The division drops the remainder, so 2047 bytes are shown as 1 kByte.
    Value(*this, *form, 217, "Memory used by the program:", Grouped(sum / 1024) + QStringLiteral(" kByte"));
    int64_t const available = AvailableSystemMemory();
    // A negative amount means unknown and is shown as dashes, which keeps it apart from a real 0.
    Value(*this, *form, 222, "Available system memory:",
        available < 0 ? QStringLiteral("---") : Grouped(available / 1024) + QStringLiteral(" kByte"));
    Value(*this, *form, 223, "Date / Time:", TimeText(std::time(nullptr)));
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Local drives:"), this));
    auto* drives = new QListWidget(this);
    drives->setObjectName(QStringLiteral("226"));
    for (const std::string& line : DriveFreeSpaceLines(1024))
        drives->addItem(QString::fromStdString(line) + QStringLiteral(" kByte"));
    drives->setMinimumSize(380, 120);
    layout->addWidget(drives);
    AddOkButton(*this, *layout);
}

// `project` must not be null, as its fields are read without a test; ShowSlideshowInformation
// checks this first. The pointer is not kept after construction.
CVirtualProjectInformation::CVirtualProjectInformation(ProjektInfo* project, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Slideshow information"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* form = new QFormLayout;
    Value(*this, *form, 252, "Name :", QString::fromUtf8(project->name));
    Value(*this, *form, 253, "Path :", QString::fromUtf8(project->folder));
    Value(*this, *form, 256, "Created on :", TimeText(project->created));
    Value(*this, *form, 257, "Last change :", TimeText(project->modified));
    Value(*this, *form, 258, "Number of objects used :", QString::number(CountProjektObjects(project)));
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Files used :"), this));
    auto* files = new QListWidget(this);
    files->setObjectName(QStringLiteral("260"));
    for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
        // The cast relies on the list node lying at the very start of ProjektInfo; moving it there
        // would make every field read here wrong.
        auto* source = reinterpret_cast<ProjektInfo*>(n);
        // The list holds the wave projects of the whole engine, so those this slideshow does not
        // use are skipped. With none in use the list stays empty.
        if (ProjektUsesSource(project, source))
            files->addItem(QString::fromStdString((std::filesystem::path(source->folder) / source->name).string()));
    }
    files->setMinimumSize(420, 140);
    layout->addWidget(files);
    AddOkButton(*this, *layout);
}

void ShowSystemInfo()
{
    CSysInfo dialog(nullptr);
    CentreOnMainWindow(dialog);
    RunDialog(dialog);
}

void ShowSlideshowInformation(ProjektInfo* project)
{
    if (!project)
        return;
    CVirtualProjectInformation dialog(project, nullptr);
    CentreOnMainWindow(dialog);
    RunDialog(dialog);
}

} // namespace vistrel
