#pragma once
// Saved passwords of the FTP sites in the desktop's secret store (the
// Secret Service of the session, through QtKeychain), one per user and
// site; the program's ini file never holds them. Without a secret store
// nothing is saved, and the caller tells the user so.
//
// Thread: the user-interface thread; each call waits for the store's
// answer (10 s at most), letting the events through meanwhile.

#include <optional>
#include <string>

namespace vistrel {

/// Saves `password` for `user` at `address`; false, with the reason in
/// `error`, when no secret store takes it.
bool SaveSitePassword(const std::string& address, const std::string& user, const std::string& password,
    std::string* error = nullptr);
/// The saved password of `user` at `address`; nothing when none is saved
/// or no secret store answers.
std::optional<std::string> ReadSitePassword(const std::string& address, const std::string& user);
/// Removes a saved password; nothing happens when none is saved.
void ForgetSitePassword(const std::string& address, const std::string& user);

} // namespace vistrel
