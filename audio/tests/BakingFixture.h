#pragma once
// Playback tests that bake objects through the program's processing: the
// editing, effect and offline rendering services installed, sources taken at
// their own rate, and a slideshow in a document as File > New makes it.

#include "AudioEffects/AudioEffectsService.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"

#include <gtest/gtest.h>

namespace vistrel::testing {

/// Program options: no tempo and no key adaptation of dropped loops.
constexpr int32_t kNoLoopAdaptation = 0x800000 | 0x1000000;

class BakingTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        InstallAudioEffectsService(true);
        InstallOfflineObjectRendering(true);
        // Projects closed by the processing give the mixer's pointers back.
        RegisterPlaybackService();
        savedOptions = RunTimeOptionWord();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = PathOf("") + "/";
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
    }

    void TearDown() override
    {
        ReleaseMixReadPointers();
        if (show)
            DeleteProjekt(show);
        if (document) {
            document->Projekt()->changeCounter = 0; // nothing to ask about on closing
            CloseProjekt(document->Projekt());
        }
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
        RegisterAudioService(nullptr);
        InstallOfflineObjectRendering(false);
        InstallAudioEffectsService(false);
        RegisterEditingService(nullptr);
        RunTimeOptionWord() = savedOptions;
        PlaybackTest::TearDown();
    }

    // A slideshow in a document, as File > New makes it.
    CRud4Doc* OpenShow()
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Bake.DSQ";
        info.tracks = 2;
        GlobalNewProjekt = &info;
        Editing().OpenNewDocument();
        ProjektInfo* project = GlobalCreatedProjekt;
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        EXPECT_NE(project, nullptr);
        return FindDocumentOf(project);
    }

    ProjektInfo* show = nullptr;
    CRud4Doc* document = nullptr;
    int32_t savedOptions = 0;
};

} // namespace vistrel::testing
