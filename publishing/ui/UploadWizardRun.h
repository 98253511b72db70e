#pragma once
// Running the upload wizard over a slideshow: a publisher whose progress
// goes to the main window's status bar, the record with the working folder
// (the internet folder of the settings) and "Only audio" fixed for a
// slideshow without pictures, and the stream preview and web space dialogs
// of this folder for the run.
//
// Thread: the user-interface thread.

namespace vistrel {

struct ProjektInfo;

/// Runs the wizard over `project`; false when there is no project or no
/// working folder can be made.
bool RunUploadWizard(ProjektInfo* project);

} // namespace vistrel
