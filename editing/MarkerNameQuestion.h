#pragma once
// The question for a marker's name: the user types the name of a marker. It
// is answered by the asker installed; the program installs its dialog at
// start-up (controls/dialogs/MarkerNameDialog.h), tests install their own,
// and with none installed (a job without windows) the question is cancelled,
// so nothing ever waits.
//
// Thread: the user-interface thread.

#include <functional>
#include <optional>
#include <string>

namespace vistrel {

/// Answers a marker-name question: the initial text and the caption in,
/// the typed name out, or nothing for Cancel.
using MarkerNameAsker
    = std::function<std::optional<std::string>(const std::string& text, const std::string& caption)>;

/// Installs the asker used from now on (an empty one restores the default:
/// Cancel).
void SetMarkerNameAsker(MarkerNameAsker asker);
/// The asker installed, or an empty one.
const MarkerNameAsker& InstalledMarkerNameAsker();

/// Asks for a marker name, starting from the string-table text `textId`
/// under the caption of `captionId` (0: the dialog's own, given as an empty
/// caption). Nothing on Cancel.
std::optional<std::string> AskMarkerName(long textId, long captionId);

} // namespace vistrel
