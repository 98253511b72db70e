#pragma once

#include "audio/tests/ArrangementMixerFixture.h"
#include "engine/projects/ObjectPlayState.h"
#include "tempo/ObjectStretcher.h"
#include "tempo/StretchMixExtensions.h"

namespace vistrel::testing {

/// Frames the tests' mixer renders per block.
constexpr int32_t kBlock = 4096;

/// The arrangement mixer with the stretch engine registered, as the program
/// registers it at start-up; the play states are freed before the slideshow.
class StretchingMixerTest : public ArrangementMixerTest {
protected:
    void SetUp() override
    {
        ArrangementMixerTest::SetUp();
        RegisterMixExtensions(&extensions);
        InstallObjectStretching(true);
    }

    void TearDown() override
    {
        if (slideshow)
            FreeProjektPlayStates(slideshow->Project());
        InstallObjectStretching(false);
        RegisterMixExtensions(nullptr);
        ArrangementMixerTest::TearDown();
    }

    StretchMixExtensions extensions;
};

} // namespace vistrel::testing
