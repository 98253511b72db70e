/*
 * Each rule maps its input to an answer without keeping state, except the folder check, which
 * works on the capture directory held in the shared settings. The two help functions form a chain:
 * a number goes through RemapHelpData first, and HelpKeepsHelpMode is asked about the result.
 */
#include "shell/app/StartAndIdleRules.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ui/MessageWindow.h"
#include "shell/settings/ProgramSettingsIoFolders.h"

#include <algorithm>

namespace shell {

CommandLineAction CommandLineActionOf(const QStringList& arguments)
{
    // Joining with blanks means only the start of the first argument can select the export case:
    // "show.dsq -e" still opens a file.
    QString const text = arguments.join(QLatin1Char(' '));
    if (text.isEmpty())
        return CommandLineAction::NewSlideshow;
    // The length test must come first, as a lone "-" has no second character to look at.
    if (text.size() >= 2 && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('/'))
        && (text[1] == QLatin1Char('e') || text[1] == QLatin1Char('E')))
        return CommandLineAction::Nothing;
    return CommandLineAction::OpenFile;
}

bool ShowSplashFor(const QStringList& arguments)
{
    return !std::any_of(arguments.begin(), arguments.end(), [](const QString& a) {
        return a.compare(QLatin1String("-nologo"), Qt::CaseInsensitive) == 0
            || a.compare(QLatin1String("/nologo"), Qt::CaseInsensitive) == 0;
    });
}

bool IsIdleRestartEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Close:
    case QEvent::Show:
        return true;
    default:
        // This type comes from a call, so it is compared here instead of standing among the case
        // labels.
        return type == ui::MessageEvent::EventType();
    }
}

uint32_t RemapHelpData(uint32_t d)
{
    constexpr uint32_t kCommand = 0x10000;
    if (d == 0x40002)
        return 0x20002;
    // Below kCommand this unsigned subtraction wraps to a huge number, hence the test of d beside
    // c in the next condition.
    uint32_t const c = d - kCommand;
    if (d >= kCommand && (c == 22773 || c == 22774 || (c >= 22780 && c <= 22787)))
        return kCommand + 390;
    if (d == kCommand + 57650 || d == kCommand + 57651)
        return 0x50000 + 1692;
    return d;
}

bool HelpKeepsHelpMode(uint32_t d)
{
    constexpr uint32_t kCommand = 0x10000;
    if (d < kCommand || d >= 0x20000)
        return false;
    // The range test above leaves c between 0 and 0xFFFF, so the tool-bar result 0x50000 + 1692
    // never gets here.
    uint32_t const c = d - kCommand;
    static constexpr uint32_t kSingle[] = { 482,   1455,  22764, 32812, 32813, 32942, 32968, 32969, 33070,
                                            33071, 33072, 33076, 33077, 33079, 33271, 33523, 33524 };
    return (c >= 485 && c <= 490) || (c >= 33310 && c <= 33315)
        || std::find(std::begin(kSingle), std::end(kSingle), c) != std::end(kSingle);
}

void CheckTempFolderSpace()
{
    std::string& capture = vistrel::Settings().CaptureDirectory;
    if (FolderOfPathExists(capture)) {
        std::optional<uint64_t> const free = GetFreeDiskBytes(capture);
        // An unknown amount of free space counts as too little, while exactly 1000000000 bytes is
        // enough.
        if (free && *free >= 1000000000u)
            return;
    }
    // No other fixed drive can be listed without the file manager, so no
    // new path is proposed: the folder is only made sure of.
    std::string const candidate = capture;
    EnsureTempFolder(candidate, capture);
}

}  // namespace shell
