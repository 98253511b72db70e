// The web publishing provider ini (the configuration the service sends
// before an upload): the input read as that ini by a publisher, which
// deletes it afterwards; then what it told asked for, and the addresses
// built from it.

#include "fuzz/FuzzSupport.h"
#include "publishing/WebPublisher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    WebPublisher publisher;
    std::string const path = fuzz::WriteInput("provider.ini", data, size);
    if (publisher.ReadProviderIniFile(path) != 1)
        return 0;
    int32_t width = 0, height = 0;
    publisher.GetCoverSize(width, height);
    publisher.GetFreeSpace();
    for (int32_t index = -1; index <= publisher.GetTitleCount(); ++index) {
        publisher.GetTitle(index);
        if (index >= 0 && index < publisher.GetTitleCount())
            publisher.BuildDeleteUrl(index);
    }
    publisher.BuildRegisterUrl();
    publisher.BuildViewerUrl();
    publisher.BuildCustomerUrl();
    return 0;
}
