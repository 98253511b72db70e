#pragma once
// "E-mail slideshow..." (Shift+U): the slideshow becomes a small Windows
// Media file sized for the connection the user chooses (sound only for the
// audio choices), written where the user says, and the desktop's mail
// client opens a new message with the file attached.
//
// Thread: the user-interface thread.

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// Asks for the bandwidth and the file, exports and starts the mail client
/// (xdg-email) with the clip attached; when it cannot be started, says
/// where the clip was written and shows its folder. The document's path,
/// title and modified flag stay as they were. Cancelling either question
/// or a failed export ends it without a mail.
void MailSlideshow(CRud4Doc& document, ProjektInfo* project);

/// True for the bandwidth codes of sound-only clips (1, 4, 16).
bool IsEmailAudioCode(int code);

} // namespace vistrel
