/*
 * Keeps one table of libsmbclient function pointers for the whole process and hands it to callers.
 * SmbClient passes each request to a function-local static, which the language constructs only
 * once even when several threads make the first call together.
 */
#include "platform/desktop/SmbClientLibrary.h"

#include "platform/FeatureLibrary.h"

namespace desktop {

const SmbClientFunctions* SmbClient(std::string& error)
{
    static vistrel::FeatureLibrary<SmbClientFunctions> library(
        kSmbClientFile, "The network browser", [](vistrel::FunctionResolver& resolve, SmbClientFunctions& f) {
            // Each string must name the function its field is typed for, since the compiler cannot
            // check that pairing.
            resolve("smbc_new_context", f.newContext);
            resolve("smbc_init_context", f.initContext);
            resolve("smbc_free_context", f.freeContext);
            resolve("smbc_setFunctionAuthDataWithContext", f.setFunctionAuthDataWithContext);
            resolve("smbc_setOptionUseKerberos", f.setOptionUseKerberos);
            resolve("smbc_setOptionFallbackAfterKerberos", f.setOptionFallbackAfterKerberos);
            resolve("smbc_setOptionNoAutoAnonymousLogin", f.setOptionNoAutoAnonymousLogin);
            resolve("smbc_getFunctionOpendir", f.getFunctionOpendir);
            resolve("smbc_getFunctionReaddir", f.getFunctionReaddir);
            resolve("smbc_getFunctionClosedir", f.getFunctionClosedir);
        });
    return library.Get(error);
}

} // namespace desktop
