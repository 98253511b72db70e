/*
 * Lists network containers with libsmbclient, trying without a question first and asking for a
 * login only after a refusal. SmbListContainer runs ListOnce up to twice; each run opens its own
 * context, and the library calls AuthData back when it needs a login. That callback receives
 * nothing from the listing itself, so the file-level variables carry the asker, the known logins
 * and the permission to ask between them.
 */
#include "platform/desktop/SmbBrowser.h"

#include "platform/desktop/SmbClientLibrary.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace desktop {

namespace {

SmbCredentialAsker s_asker;
/// Credentials the user gave, by "server/share", in memory only.
std::map<std::string, std::pair<std::string, std::string>> s_credentials;
/// Set while a listing may ask the user (after a guest login was refused).
bool s_mayAsk = false;
/// The keys the user was asked for during the current listing.
std::vector<std::string> s_askedNow;

void CopyField(char* into, int size, const std::string& text)
{
    if (size <= 0)
        return;
    // strncpy writes no terminator when the text fills the field, so the last byte is set by hand.
    // With a size of 4, "guest" is cut to "gue".
    std::strncpy(into, text.c_str(), size_t(size) - 1);
    into[size - 1] = '\0';
}

void AuthData(SMBCCTX*, const char* server, const char* share, char* workgroup, int workgroupSize, char* user,
    int userSize, char* password, int passwordSize)
{
    (void)workgroup;
    (void)workgroupSize;
    // Null names become empty, so the key always has the form "server/share", and a login is
    // remembered per share, not per server.
    const std::string key = std::string(server ? server : "") + "/" + (share ? share : "");
    auto known = s_credentials.find(key);
    // A remembered login is used without a question, even in the first attempt. If none is known
    // and asking is not allowed, or the user cancels, the guest login below is sent.
    if (known == s_credentials.end() && s_mayAsk && s_asker) {
        std::string name, secret;
        if (s_asker(server ? server : "", share ? share : "", name, secret))
        {
            known = s_credentials.insert_or_assign(key, std::make_pair(name, secret)).first;
            // Noted so that SmbListContainer can drop this login again if the listing fails.
            s_askedNow.push_back(key);
        }
    }
    if (known != s_credentials.end()) {
        CopyField(user, userSize, known->second.first);
        CopyField(password, passwordSize, known->second.second);
        return;
    }
    CopyField(user, userSize, "guest");
    CopyField(password, passwordSize, "");
}

/// A fresh context per listing, so that a refused guest login is not
/// cached and the next attempt may ask.
SMBCCTX* NewContext(const SmbClientFunctions& smb)
{
    SMBCCTX* context = smb.newContext();
    if (!context)
        return nullptr;
    // The callback and the options are set before initContext, so they are in place when the
    // context starts.
    smb.setFunctionAuthDataWithContext(context, AuthData);
    smb.setOptionUseKerberos(context, false);
    smb.setOptionFallbackAfterKerberos(context, true);
    smb.setOptionNoAutoAnonymousLogin(context, false);
    if (!smb.initContext(context)) {
        smb.freeContext(context, 1);
        return nullptr;
    }
    return context;
}

bool ListOnce(const std::string& url, std::vector<SmbEntry>& entries, std::string& error, int& code)
{
    const SmbClientFunctions* smb = SmbClient(error);
    if (!smb) {
        // ENOSYS is not an access error, so SmbListContainer returns at once with the message that
        // SmbClient left in `error`.
        code = ENOSYS;
        return false;
    }
    SMBCCTX* context = NewContext(*smb);
    if (!context) {
        code = errno;
        error = std::string("cannot start the network client: ") + std::strerror(errno);
        return false;
    }
    // The getter returns a function pointer, which is then called with the same context; reading
    // and closing work alike.
    SMBCFILE* dir = smb->getFunctionOpendir(context)(context, url.c_str());
    if (!dir) {
        // Saved before the context is freed, since that call may change errno.
        code = errno;
        error = std::strerror(code);
        smb->freeContext(context, 1);
        return false;
    }
    code = 0;
    bool ok = true;
    for (;;) {
        // A null entry means either the end or a failure. Clearing errno before each read lets the
        // test below tell them apart.
        errno = 0;
        const smbc_dirent* entry = smb->getFunctionReaddir(context)(context, dir);
        if (!entry) {
            if (errno != 0) {
                code = errno;
                error = std::strerror(errno);
                ok = false;
            }
            break;
        }
        const std::string name(entry->name);
        if (name == "." || name == "..")
            continue;
        entries.push_back({SmbEntryType(entry->smbc_type), name, entry->comment ? entry->comment : ""});
    }
    smb->getFunctionClosedir(context)(context, dir);
    smb->freeContext(context, 1);
    return ok;
}

} // namespace

bool SmbListContainer(const std::string& url, std::vector<SmbEntry>& entries, std::string& error)
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    int code = 0;
    s_mayAsk = false;
    if (ListOnce(url, entries, error, code))
        return true;
    // Only a refusal is worth a second attempt; an unknown host, for example, would fail the same
    // way with a login. Without an asker there is no new login to try.
    if ((code != EACCES && code != EPERM) || !s_asker)
        return false;
    s_mayAsk = true;
    s_askedNow.clear();
    // The refused attempt may have added entries before it failed, and the second one lists from
    // the start, so keeping them would give duplicates.
    entries.clear();
    const bool ok = ListOnce(url, entries, error, code);
    s_mayAsk = false;
    // Refused answers are forgotten, so that the next attempt asks again.
    if (!ok)
        for (const auto& key : s_askedNow)
            s_credentials.erase(key);
    s_askedNow.clear();
    return ok;
}

void SetSmbCredentialAsker(SmbCredentialAsker asker) { s_asker = std::move(asker); }

void ForgetSmbCredentials() { s_credentials.clear(); }

} // namespace desktop
