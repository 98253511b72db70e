#include "publishing/WebProduction.h"

#include "editing/ArrangementQueries.h"
#include "editing/DocumentWindowService.h"
#include "engine/core/Messages.h"
#include "publishing/WebPublisher.h"
#include "publishing/WebPublishingDialogs.h"

namespace vistrel {

namespace {

    constexpr const char* kEmptySlideshow
        = "The slideshow is empty. Put pictures or sound into it before you publish it on the web.";

    struct BandwidthStreams {
        int32_t bit;
        int32_t audioType;
        int32_t videoType;
    };
    constexpr BandwidthStreams kBandwidths[] = {
        { kBandwidth28, kStream28Audio, kStream28Video },
        { kBandwidth56, kStream56Audio, kStream56Video },
        { kBandwidth128, kStream128Audio, kStream128Video },
    };

} // namespace

int ProduceWebClip(WebPublisher* publisher, UploadInfo* info)
{
    if (!publisher || !info)
        return 0;
    // An empty slideshow would give no stream at all, yet a clip to register.
    ProjektInfo* project = DocumentWindows().ActiveProjekt();
    if (!project || GetArrangementEnd(project) == 0) {
        MessageBoxText(kEmptySlideshow);
        return 0;
    }
    publisher->SetIds();
    if (info->workingFolder.empty() || info->workingFolder.back() != '/')
        info->workingFolder += '/';
    // A second production (the user went back and forward again) replaces
    // the files of the first: they carry the earlier clip id.
    publisher->ClearFiles();
    info->clipFlags &= ~(kStream28Audio | kStream28Video | kStream56Audio | kStream56Video | kStream128Audio
        | kStream128Video);
    for (const BandwidthStreams& bandwidth : kBandwidths) {
        if (!(info->bandwidths & bandwidth.bit))
            continue;
        int32_t const type = info->onlyAudio ? bandwidth.audioType : bandwidth.videoType;
        info->clipFlags |= type;
        publisher->AddFile(type, info->workingFolder);
    }
    if (!publisher->Produce(project))
        return 0;
    if (info->showPreview
        && ShowStreamPreview(info->bandwidths, info->workingFolder + publisher->GetClipId(), !info->onlyAudio) != 1)
        return 0;
    return 1;
}

namespace {

    constexpr const char* kTextPublished = "The slideshow is published on the web.";

} // namespace

int PublishWebClip(WebPublisher& publisher, const ClipRegistration& registration)
{
    publisher.SetRegistration(registration);
    if (publisher.Upload() != 1)
        return 0;
    publisher.RegisterCustomer(&registration);
    int const registered = publisher.RegisterClip();
    // The last step of the requests ("closing handle") is no news to the
    // user: the status line says how the publishing ended.
    if (registered == 1 && publisher.ProgressCallback())
        publisher.ProgressCallback()->SetStatusText(kTextPublished, 0);
    return registered;
}

} // namespace vistrel
