#pragma once
// Samba's client library (libsmbclient and the eighty libraries it pulls
// in), opened when the network browser first lists a container.

#include "platform/desktop/SmbBrowser.h"

#include <libsmbclient.h>

#include <string>

namespace desktop {

/// The functions of libsmbclient the network browser calls.
struct SmbClientFunctions {
    decltype(&smbc_new_context) newContext;
    decltype(&smbc_init_context) initContext;
    decltype(&smbc_free_context) freeContext;
    decltype(&smbc_setFunctionAuthDataWithContext) setFunctionAuthDataWithContext;
    decltype(&smbc_setOptionUseKerberos) setOptionUseKerberos;
    decltype(&smbc_setOptionFallbackAfterKerberos) setOptionFallbackAfterKerberos;
    decltype(&smbc_setOptionNoAutoAnonymousLogin) setOptionNoAutoAnonymousLogin;
    decltype(&smbc_getFunctionOpendir) getFunctionOpendir;
    decltype(&smbc_getFunctionReaddir) getFunctionReaddir;
    decltype(&smbc_getFunctionClosedir) getFunctionClosedir;
};

/// The functions, the library opened on the first call; null with the
/// message for the user in `error` when the library is missing or lacks one
/// of them. Thread: any.
const SmbClientFunctions* SmbClient(std::string& error);

} // namespace desktop
