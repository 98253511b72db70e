#pragma once
// The read-only information windows: "System information" (engine memory,
// free system memory, date and time, free space of the local drives) and
// "Slideshow information" (name, folder, times, objects and the files a
// slideshow uses). Neither changes anything.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

class CSysInfo : public QDialog {
public:
    explicit CSysInfo(QWidget* parent);
};

class CVirtualProjectInformation : public QDialog {
public:
    CVirtualProjectInformation(ProjektInfo* project, QWidget* parent);
};

/// The memory the system can still give, in bytes (MemAvailable of
/// /proc/meminfo); -1 when it cannot be read.
int64_t AvailableSystemMemory();

/// Command 33057: "System information" modally.
void ShowSystemInfo();
/// Command 33019: "Slideshow information" of `project` modally (nothing
/// without a project).
void ShowSlideshowInformation(ProjektInfo* project);

} // namespace vistrel
