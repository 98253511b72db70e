/*
 * Drives the parameter store that stands between an engine and the faces of its effects. A value
 * set by key or id goes to the attached face, and the engine's fallback records serve where a face
 * or a parameter is absent. The first test carries one engine with its faces through a long
 * sequence in which later checks rely on values and switches left by earlier ones, so its steps
 * cannot be reordered freely. The second starts without faces and then attaches a bare one.
 */
#include "Dsp/restoration/FFTParameterStore.h"

#include "RestorationFixture.h"

#include <cstring>

namespace vistrel {
namespace {

    using testing::FacePtr;
    using testing::RestorationFace;

    class FFTParameterStoreTest : public testing::RestorationTest { };

    TEST_F(FFTParameterStoreTest, RoutesKeysAndIdsToTheFacesAndFallbacks)
    {
        MakeEngine(kEngineRealtime);
        CFFTParameterStore& store = *engine->paramStore;

        // Keys are whole and case-sensitive.
        store.SetDenoiserValue("mix", 20.0f);
        EXPECT_EQ(denoiser->GetParameterValue(1), 20.0f);
        // "Mix" is a second accepted spelling of parameter 1, not a sign that case is ignored:
        // "MIX" is unknown, reads as 0 and sets nothing.
        store.SetDenoiserValue("Mix", 25.0f);
        EXPECT_EQ(denoiser->GetParameterValue(1), 25.0f);
        EXPECT_EQ(store.GetDenoiserValue("mix"), 25.0f);
        EXPECT_EQ(store.GetDenoiserValue("MIX"), 0.0f);
        store.SetDenoiserValue("MIX", 5.0f);
        store.SetDenoiserValue("mix ", 5.0f);
        EXPECT_EQ(denoiser->GetParameterValue(1), 25.0f);
        // Key sets are not clamped.
        store.SetDenoiserValue("ampfaktor", 130.0f);
        EXPECT_EQ(denoiser->GetParameterValue(0), 130.0f);

        // Only exactly 1.0 switches the bypass on.
        denoiser->SetOn(true, false, false);
        EXPECT_EQ(store.GetDenoiserValue("bypflag"), 0.0f);
        store.SetDenoiserValue("bypflag", 1.0f);
        EXPECT_TRUE(denoiser->IsBypassed(false));
        EXPECT_EQ(store.GetDenoiserValue("BypDenoiseFlag"), 1.0f);
        // 0.5 is not taken as "on": it clears the bypass, and the flag then reads 0, not 0.5.
        store.SetDenoiserValue("bypflag", 0.5f);
        EXPECT_FALSE(denoiser->IsBypassed(false));
        EXPECT_EQ(store.GetDenoiserValue("bypflag"), 0.0f);

        // The filter by id: the face clamps, the fallback keeps the value.
        store.SetFilterValue(kFilterZoomXId, 1500.0f, false);
        // After an out-of-range set the two copies differ: the face holds 1000 and the fallback
        // 1500. With a face attached, the store reads the face.
        EXPECT_EQ(filter->GetParameterValue(kFilterZoomXId), 1000.0f);
        EXPECT_EQ(store.GetFilterValue(kFilterZoomXId), 1000.0f);
        EXPECT_EQ(engine->filterFallback->zoomX, 1500);
        // With the last argument true the face takes its default instead of the 300 passed in,
        // while the fallback still records 300.
        store.SetFilterValue(kFilterZoomXId, 300.0f, true);
        EXPECT_EQ(filter->GetParameterValue(kFilterZoomXId), 0.0f) << "the default";
        EXPECT_EQ(engine->filterFallback->zoomX, 300);

        // Bypass 0 on a face that is off clears the bypass and switches it on.
        filter->SetBypass(true, false, false);
        ASSERT_FALSE(filter->IsOn(false));
        EXPECT_EQ(store.GetFilterValue(kFilterBypassId), 1.0f);
        // Clearing the bypass through the store does two things here, because a face that is
        // merely no longer bypassed would still be off.
        store.SetFilterValue(kFilterBypassId, 0.0f, false);
        EXPECT_TRUE(filter->IsOn(false));
        EXPECT_FALSE(filter->IsBypassed(false));
        EXPECT_EQ(store.GetFilterValue(kFilterBypassId), 0.0f);
        EXPECT_EQ(store.GetFilterValue(-1), 0.0f);

        // The dehisser by id is clamped; id 6 is its bypass.
        store.SetDehisserValue(kDehisserStrengthId, 150.0f, false);
        EXPECT_EQ(store.GetDehisserValue(kDehisserStrengthId), 100.0f);
        // The last argument again selects the default, so the strength becomes 35 and the 10 is
        // ignored.
        store.SetDehisserValue(kDehisserStrengthId, 10.0f, true);
        EXPECT_EQ(store.GetDehisserValue(kDehisserStrengthId), 35.0f);
        EXPECT_EQ(store.GetDehisserValue(kDehisserBypassId), 1.0f) << "switched off";
        store.SetDehisserValueByName("inversflag", 1.0f);
        EXPECT_EQ(dehisser->GetParameterValue(kDehisserInversionId), 1.0f);

        // The real-time dialog's routing (the editors set these switches).
        EngineControlState& control = *engine->controlState;
        // GetValue and SetValue take only an id, so the mode switches decide which effect it
        // belongs to: filterMode alone leads to the filter, dehisserMode alone to the dehisser.
        control.filterMode = 1;
        EXPECT_EQ(store.GetValue(kFilterZoomXId), 0.0f);
        store.SetValue(kFilterZoomXId, 700.0f, false);
        EXPECT_EQ(filter->GetParameterValue(kFilterZoomXId), 700.0f);
        control.filterMode = 0;
        control.dehisserMode = 1;
        EXPECT_EQ(store.GetValue(kDehisserStrengthId), 35.0f);
        // With both switches on there is no single target: the ids tried read as 0, and the set of
        // 100 leaves the filter's 700 in place.
        control.filterMode = 1;
        for (int32_t id : { 0, 1, 6, 7, 11, 14, 19, 20, -1 })
            EXPECT_EQ(store.GetValue(id), 0.0f) << "both modes on, id " << id;
        store.SetValue(kFilterZoomXId, 100.0f, false);
        EXPECT_EQ(filter->GetParameterValue(kFilterZoomXId), 700.0f);

        // Level range and buffers.
        store.SetLevelRange("SpektrMax", 1600.0f);
        EXPECT_EQ(store.GetLevelRange("SpektrMax"), 1600.0f);
        EXPECT_EQ(store.GetLevelRange("spektrmax"), 0.0f);
        // The name and the id lead to the face's own buffer, not to a copy, so writing through the
        // returned pointer changes the effect's noise print.
        EXPECT_EQ(store.GetDenoiserBufferByName("NBQKanal1"), denoiser->Buffer(kNoisePrint1Id));
        EXPECT_EQ(store.GetDenoiserBufferEntries(kNoisePrint1Id), 1025);
        EXPECT_EQ(store.GetFilterBuffer(kFilterCurveBufferId, 0), filter->Buffer(kFilterCurveBufferId));
        EXPECT_EQ(store.GetDenoiserBuffer(kNoisePrint1BackupId, 0), nullptr) << "the face has no backup buffer";
    }

    TEST_F(FFTParameterStoreTest, WithoutFacesGetsGiveZeroOrTheFallback)
    {
        MakeEngine(kEngineRealtime, false);
        CFFTParameterStore& store = *engine->paramStore;
        store.SetDenoiserValue("mix", 20.0f);
        EXPECT_EQ(store.GetDenoiserValue("mix"), 0.0f);
        EXPECT_EQ(engine->denoiserFallback->mix, 0.0f) << "no face: nothing is set";
        // Unlike the denoiser's mix above, filter values are kept in the fallback when there is no
        // face, and can be read back from it.
        store.SetFilterValue(kFilterLevelId, -3.5f, false);
        EXPECT_EQ(store.GetFilterValue(kFilterLevelId), -3.5f);
        store.SetFilterValue(kFilterDrawModeId, 2.7f, false);
        EXPECT_EQ(store.GetFilterValue(kFilterDrawModeId), 2.0f) << "integer fields truncate";
        EXPECT_EQ(store.GetDehisserValue(kDehisserStrengthId), 0.0f);
        EXPECT_EQ(store.GetDenoiserBuffer(kNoisePrint1BackupId, 0), nullptr);
        // Buffers have their own fallbacks: the second noise print comes from the denoiser's
        // fallback record and the filter curve from the engine's curve1, while the backup print
        // has none and gives null.
        EXPECT_EQ(store.GetDenoiserBuffer(kNoisePrint2Id, 0), engine->denoiserFallback->noisePrint2);
        EXPECT_EQ(store.GetFilterBuffer(kFilterCurveBufferId, 0), engine->spectrumBuffers->curve1);

        // A denoiser face without a parameter of the key uses the fallback.
        FacePtr bare(new RestorationFace(202));
        engine->denoiserFace = bare.get();
        // An attached face that lacks the key is treated differently from no face at all: the
        // value now reaches the fallback. Its length field is an integer, so 4321.9 is cut to 4321
        // and reads back as that.
        store.SetDenoiserValue("Length", 4321.9f);
        EXPECT_EQ(engine->denoiserFallback->length, 4321);
        EXPECT_EQ(store.GetDenoiserValue("Length"), 4321.0f);
        store.SetDenoiserText("name", "Hum 50 Hz");
        char text[256] = {};
        store.GetDenoiserText("name", text);
        EXPECT_STREQ(text, "Hum 50 Hz");
        // The engine belongs to the fixture and outlives the local face, so the pointer has to be
        // cleared before the face is destroyed.
        engine->denoiserFace = nullptr;
    }

} // namespace
} // namespace vistrel
