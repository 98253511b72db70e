/*
 * Wraps another reader and converts nothing but time: requested times are multiplied by the factor
 * on the way in, while the frame rate is multiplied and the end time divided by it on the way out.
 * Import properties and the arguments of Open pass through unscaled. The factory turns away a null
 * reader, so the methods call the inner one unchecked.
 */
#include "imaging/RateScaledVideoReader.h"

#include <cmath>

namespace vistrel {

namespace {

class RateScaledVideoReader final : public VideoFrameReader {
public:
    RateScaledVideoReader(std::unique_ptr<VideoFrameReader> inner, double factor)
        : m_inner(std::move(inner))
        , m_factor(factor)
    {
    }

    bool Open(const std::string& path, uint32_t decodeFlags, ProjektInfo* video, double referenceFps) override
    {
        return m_inner->Open(path, decodeFlags, video, referenceFps);
    }
    void Close() override { m_inner->Close(); }
    bool GetInfo(VideoReaderInfo& info) override
    {
        if (!m_inner->GetInfo(info))
            return false;
        info.framesPerSecond *= m_factor;
        return true;
    }
    bool TimeRangeEndMs(int64_t& ms) override
    {
        int64_t stored = 0;
        if (!m_inner->TimeRangeEndMs(stored))
            return false;
        // Rounds up to keep the last fraction of a millisecond: 1001 stored at factor 2 gives 501.
        // The factor must not be zero.
        ms = int64_t(std::ceil(double(stored) / m_factor));
        return true;
    }
    PackedDIB* GetFrame(int64_t ms) override { return m_inner->GetFrame(Stored(ms)); }
    PackedDIB* GetFrameAtUs(int64_t us) override { return m_inner->GetFrameAtUs(Stored(us)); }
    PackedDIB* GetFrameAsHeld(int64_t ms) override { return m_inner->GetFrameAsHeld(Stored(ms)); }
    bool RefreshImportProperties(ProjektInfo* video) override { return m_inner->RefreshImportProperties(video); }
    bool ImportPropertyFlags(const ProjektInfo* video, int32_t& first, int32_t& second) override
    {
        return m_inner->ImportPropertyFlags(video, first, second);
    }
    void FreeImportProperties(ProjektInfo* video) override { m_inner->FreeImportProperties(video); }

private:
    // The factor has no unit, so milliseconds and microseconds share this; 333 at factor 1.5 is
    // 499.5, rounded to 500.
    int64_t Stored(int64_t time) const { return int64_t(std::llround(double(time) * m_factor)); }

    std::unique_ptr<VideoFrameReader> m_inner;
    double m_factor;
};

} // namespace

std::unique_ptr<VideoFrameReader> MakeRateScaledVideoReader(std::unique_ptr<VideoFrameReader> inner, double factor)
{
    if (!inner)
        return nullptr;
    return std::make_unique<RateScaledVideoReader>(std::move(inner), factor);
}

} // namespace vistrel
