#pragma once
// Recording tests: playback's fixture with the editing services, a
// slideshow made as the program makes one, take settings pointing into the
// test's folder, and two ways to feed the input: ALSA's default capture PCM
// made a file plugin over the null device reading a raw file made by sox
// (the ALSA backend itself), or the file-fed device on the manual sound
// clock.

#include "audio/tests/PlaybackFixture.h"

#include "audio/RecordControl.h"
#include "audio/RecordedTakes.h"
#include "audio/RecordingUnit.h"
#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/services/EditingService.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/Deadline.h"

#include <QDeadlineTimer>

namespace vistrel::testing {

/// Frames of each buffer the tests' recordings ask the device for.
constexpr int32_t kBufferFrames = 4096;

/// ALSA's default PCM made a file plugin over the null device whose capture
/// side reads `infile`, for the life of the object.
class AlsaCapturePcm {
public:
    AlsaCapturePcm(const std::string& conf, const std::string& infile, const std::string& outfile)
    {
        {
            std::ofstream f(conf);
            f << "pcm.!default { type file; slave.pcm { type null }; file \"" << outfile << "\"; infile \""
              << infile << "\"; format raw }\n";
        }
        const char* saved = std::getenv("ALSA_CONFIG_PATH");
        m_had = saved != nullptr;
        m_saved = saved ? saved : "";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    ~AlsaCapturePcm()
    {
        if (m_had)
            setenv("ALSA_CONFIG_PATH", m_saved.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    AlsaCapturePcm(const AlsaCapturePcm&) = delete;
    AlsaCapturePcm& operator=(const AlsaCapturePcm&) = delete;

private:
    bool m_had = false;
    std::string m_saved;
};

class RecordingTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        RegisterPlaybackService();
        savedTakes = TheTakeSettings();
        TheTakeSettings() = TakeSettings {};
        TheTakeSettings().folder = PathOf("takes");
        TheTakeSettings().takeBaseName = "Narration.HDP";
        Settings().HDDirectory = PathOf("") + "/";
        Settings().MaxWaveLen = 100000000;
    }

    void TearDown() override
    {
        control.reset();
        CloseAIU(AudioInputUnitAt(0));
        EndPlaybackAndFreeShow(show);
        sound::SetSoundInputDevicesForTests({});
        TheTakeSettings() = savedTakes;
        TheRecordingState() = RecordingState {};
        MixerGlobals().playSpeed = 1.0;
        RegisterEditingService(nullptr);
        PlaybackTest::TearDown();
    }

    /// A new slideshow of `tracks` tracks at 44100 Hz, as the program makes one.
    void NewShow(int32_t tracks = 4)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = tracks;
        info.rate = 44100;
        show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
    }

    /// A raw stereo 16-bit file of `frames` frames made by sox.
    std::string RawInput(const std::string& name, int32_t frames, std::vector<std::string> synth)
    {
        std::string const path = PathOf(name);
        std::vector<std::string> args { "sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t",
            "raw", path, "synth", std::to_string(frames) + "s" };
        args.insert(args.end(), synth.begin(), synth.end());
        EXPECT_EQ(RunProgram(args), 0);
        return path;
    }

    static std::vector<int16_t> Values(const std::vector<uint8_t>& bytes)
    {
        std::vector<int16_t> v(bytes.size() / 2);
        std::memcpy(v.data(), bytes.data(), v.size() * 2);
        return v;
    }

    /// Starts recording; the control is the test's.
    bool Record(const RecordRequest& request)
    {
        control = std::make_unique<RecordControl>();
        return control->Start(request);
    }

    /// Lets the real event loop run until the recording has ended.
    void WaitForTheEnd()
    {
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        while (control->Recording() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(control->Recording());
    }

    /// The WAVE file of a file take.
    std::string TakeFile(const ProjektInfo* take) const
    {
        std::string name = take->name;
        return TheTakeSettings().folder + "/" + name.substr(0, name.rfind('.')) + ".WAV";
    }

    ProjektInfo* show = nullptr;
    TakeSettings savedTakes;
    std::unique_ptr<RecordControl> control;
};

} // namespace vistrel::testing
