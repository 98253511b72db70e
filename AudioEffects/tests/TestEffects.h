#pragma once
// Small effects for the tests: a plain effect of any type id with three
// parameters, and a counter of its play hooks.

#include "AudioEffects/AudioEffect.h"

#include <cstring>
#include <vector>

namespace vistrel::testing {

class ProbeEffect : public CAudioEffect {
public:
    explicit ProbeEffect(int32_t typeId = 150, uint16_t switchWord = 0, uint16_t flags = FXF_READ | FXF_IN_PLACE)
        : CAudioEffect(switchWord, flags)
        , m_typeId(typeId)
    {
        AddParameter(0, "gain", -10.0f, 10.0f, 1.0f);
        AddParameter(1, "mix", 0.0f, 1.0f, 0.5f);
        AddParameter(2, "time", 20.0f, 20000.0f, 440.0f);
    }
    int32_t GetTypeId() override { return m_typeId; }
    int32_t OnLocalPlayStart() override
    {
        ++localStarts;
        return 0;
    }
    int32_t OnLocalPlayStop() override
    {
        ++localStops;
        return 0;
    }
    int32_t OnGlobalPlayStart() override
    {
        ++globalStarts;
        return 0;
    }
    int32_t ProcessBlock(void* buffer, int32_t bytes) override
    {
        ++blocks;
        return 0;
    }
    const void* GetUserData(int32_t* sizeOut, int32_t) override
    {
        *sizeOut = int32_t(userData.size());
        return userData.empty() ? nullptr : userData.data();
    }
    int32_t SetUserData(const void* data, int32_t size, int32_t) override
    {
        userData.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        return 0;
    }

    int32_t localStarts = 0;
    int32_t localStops = 0;
    int32_t globalStarts = 0;
    int32_t blocks = 0;
    std::vector<char> userData;

private:
    int32_t m_typeId;
};

/// Releases an effect at the end of a scope.
struct Releaser {
    CAudioEffect* effect;
    ~Releaser()
    {
        if (effect)
            effect->Release();
    }
};

} // namespace vistrel::testing
