#pragma once
// The "File information" dialog: name, length, audio format, tempo, key,
// comment, software and copyright of a media file or of a loaded project.
// A right click closes it.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <functional>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// The texts the dialog shows.
struct FileInformation {
    std::string fileName; ///< control 253
    std::string mediaLength; ///< 930
    std::string audioFormat; ///< 391
    std::string tempo; ///< 160, followed by "BPM"
    std::string key; ///< 161
    std::string comment; ///< 257
    std::string software; ///< 256
    std::string copyright; ///< 254
    std::string name; ///< 252, hidden
};

/// What the dialog shows for `path`: with `project` its texts (comment,
/// copyright, software, key and the whole loop tempo); without, the WAVE
/// file's INFO texts and format, its name shown as the comment. Key, tempo,
/// copyright and software still empty show "---". A file that cannot be
/// opened is reported by the opening and shows the path and "---".
FileInformation CollectFileInformation(const ProjektInfo* project, const std::string& path);

class CWaveInfo : public QDialog {
public:
    CWaveInfo(const FileInformation& info, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/// Shows the dialog for `path` modally (through the runner a test
/// installed, else only when someone can answer).
void ShowFileInformation(const ProjektInfo* project, const std::string& path);

using WaveInfoRunner = std::function<int(CWaveInfo&)>;
void SetWaveInfoRunner(WaveInfoRunner runner);

} // namespace vistrel
