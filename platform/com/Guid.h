#pragma once
// Text form of identifiers: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace win {

/// The 38-character braced text of `guid`, with upper-case digits: Data1,
/// Data2 and Data3 as numbers, then the eight bytes of Data4 in order.
std::string GuidToString(const GUID& guid);

/// Reads the braced text form (either case); nullopt for anything else,
/// including missing braces, a wrong length or a misplaced dash.
std::optional<GUID> GuidFromString(std::string_view text);

} // namespace win
