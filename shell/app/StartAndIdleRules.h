#pragma once
// The small rules of the program's start and run: what the command line
// asks for, whether the splash shows, which events restart the idle work,
// how help requests are remapped, and the start-up check of the recordings
// folder.
//
// Thread: the user-interface thread.

#include <QEvent>
#include <QStringList>

#include <cstdint>

namespace shell {

enum class CommandLineAction {
    NewSlideshow,  ///< no argument: a new slideshow
    Nothing,       ///< an export switch ("-e...", "/E..."): no project at all
    OpenFile,      ///< anything else names the file to open
};
CommandLineAction CommandLineActionOf(const QStringList& arguments);

/// False when the command line switches the splash off ("-nologo" or "/nologo").
bool ShowSplashFor(const QStringList& arguments);

/// True for the events after which the idle work starts again: input and
/// our own messages; never timers or plain pointer motion.
bool IsIdleRestartEvent(QEvent::Type type);

/// The help context a request is shown for: the caption's help becomes the
/// main window's, several commands share one page, the tool-bar commands
/// show the tool bar's help.
uint32_t RemapHelpData(uint32_t data);
/// True for the commands that must not run after their help was shown: the
/// help mode is set again so their handlers return at once.
bool HelpKeepsHelpMode(uint32_t remappedData);

/// When the recordings folder is missing or its drive has less than
/// 1,000,000,000 free bytes, the folder is made sure of (created when
/// missing). The file manager lists the other drives to propose one on;
/// without it none are proposed.
void CheckTempFolderSpace();

}  // namespace shell
