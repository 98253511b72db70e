#pragma once
// Where the web publishing service is: settings of section "WebPublishing"
// of the program's ini file. "Host" is the service's web host (default the
// maker's, http:// assumed without a scheme); "IndexPage" the service's
// index page, used when the skin names none; "AuthorId" the machine's
// author id, a GUID made on first use.

#include <string>

namespace vistrel {

/// The host setting without a trailing "/", with a scheme.
std::string WebPublishingHost();
/// The default address of the index page.
std::string WebPublishingIndexPage();

/// Opens the service's index page (the skin's "WEB"/"WPALink", default the
/// index page setting) in the web browser; only http and https addresses
/// are opened. True when it was opened.
bool OpenWebPublishingIndex();

} // namespace vistrel
