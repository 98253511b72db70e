/*
 * Keeps one process-wide set of encoder parameters in memory, built with defaults on first use;
 * reads and writes copy whole records, so a caller changing a few words reads first, then stores
 * the result.
 */
#include "media/writers/mpeg/MpegParams.h"

#include <optional>
#include <string>

namespace vistrel {

namespace {

struct Store {
    MpegParams params;
    MpegAudioParams audio;
    std::string company;
    std::string product;
};

Store MakeDefaults()
{
    // Words not set here stay zero, as does the whole audio record. Offset 4 at 3 means two B
    // frames between reference frames.
    Store s;
    s.params.Set(0, 12);
    s.params.Set(4, 3);
    s.params.Set(8, 0);
    s.params.Set(12, 3);
    s.params.Set(16, 6000000);
    s.params.Set(36, 1);
    s.params.Set(44, 1);
    s.params.Set(52, 48000);
    s.params.Set(60, 1);
    s.params.Set(124, 720);
    s.params.Set(128, 576);
    return s;
}

std::optional<Store>& TheStore()
{
    static std::optional<Store> store;
    if (!store)
        store = MakeDefaults();
    return store;
}

} // namespace

void GetParams(MpegParams* params, MpegAudioParams* audioParams, MpegRegistryInfo)
{
    // Either pointer may be null; that record is then skipped.
    if (params)
        *params = TheStore()->params;
    if (audioParams)
        *audioParams = TheStore()->audio;
}

void SetParams(const MpegParams* params, const MpegAudioParams* audioParams)
{
    if (params)
        TheStore()->params = *params;
    if (audioParams)
        TheStore()->audio = *audioParams;
}

void SetRegistryNames(const char* company, const char* product)
{
    // A null name is stored as empty, since a std::string can't be assigned from null.
    TheStore()->company = company ? company : "";
    TheStore()->product = product ? product : "";
}

void DisplayAdvancedPropPage(int32_t) {}

void ResetStoredMpegParams()
{
    // Replaces the audio record and both names too, not just the video parameters.
    TheStore() = MakeDefaults();
}

} // namespace vistrel
