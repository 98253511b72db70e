// The own video format reader: the input probed, opened and started as an
// .ovv file, its information and end time asked for, and every frame slot
// (up to 256) read by time and decoded, then stopped.

#include "fuzz/FuzzSupport.h"
#include "media/ovv/JpegVideoStream.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vistrel::fuzz::EnsureEngine();
    std::string const path = vistrel::fuzz::WriteInput("input.ovv", data, size);
    auto* reader = new vistrel::CJpegVideoStream();
    reader->AddRef();
    win::DWORD output = 0, type = 0;
    reader->Probe(path.c_str(), &output, &type);
    reader->Open(path.c_str(), vistrel::MEDIASUBTYPE_RGB24, size % 2 ? vistrel::kOpenFieldMode : 0);
    vistrel::VideoStreamInfo info;
    reader->GetInfo(&info);
    int64_t end = 0;
    reader->GetTimeRange(vistrel::kRangeEnd, vistrel::kTimeFormatMs, &end);
    if (reader->Start(2, 0, 0) == win::S_OK) {
        double const rate = reader->Header().framesPerSecond;
        uint64_t const slots = std::min<uint64_t>(reader->Header().frameCount, 256);
        for (uint64_t k = 0; k <= slots; ++k) {
            double const at = double(k) * 1000.0 / rate;
            if (!(at >= 0.0 && at < 9.2e18))
                break;
            int64_t time = int64_t(at);
            vistrel::PackedDIB* frame = nullptr;
            reader->GetFrame(vistrel::kTimeFormatMs, &time, nullptr, &frame, 0, 0);
        }
        reader->Stop();
    }
    reader->Release();
    return 0;
}
