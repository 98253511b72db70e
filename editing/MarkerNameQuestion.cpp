/*
 * Passes the marker-name question to a replaceable callback held in one function-local static:
 * string ids become texts, id 0 an empty string, and an empty callback counts as Cancel.
 */
#include "editing/MarkerNameQuestion.h"

#include "engine/core/Messages.h"

#include <utility>

namespace vistrel {

namespace {

    MarkerNameAsker& InstalledAsker()
    {
        static MarkerNameAsker asker;
        return asker;
    }

} // namespace

void SetMarkerNameAsker(MarkerNameAsker asker) { InstalledAsker() = std::move(asker); }

const MarkerNameAsker& InstalledMarkerNameAsker() { return InstalledAsker(); }

std::optional<std::string> AskMarkerName(long textId, long captionId)
{
    if (const MarkerNameAsker& asker = InstalledAsker())
        return asker(
            textId ? TableText(textId) : std::string(), captionId ? TableText(captionId) : std::string());
    return std::nullopt;
}

} // namespace vistrel
