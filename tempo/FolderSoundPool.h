#pragma once
// A sound pool on disk as the song wizard reads it: a pool folder whose
// sub-folders are the instruments, each holding WAVE loops. The loop names
// carry the pool's structure:
// - "<group><number>.wav": a loop of variation <number> (1 to 9) of the
//   group; a name without a number belongs to every variation (-1);
// - a group ending in "intro" is an intro, one ending in "end" an ending;
//   the others are the main loops (and the loops that may set the tempo);
// - an instrument whose main loops carry variation numbers follows the
//   song's pattern; the others play freely, a loop following one of its own
//   group.
// Every main loop repeats twice before another is chosen. The pool's
// "BPM.inf" (beside the instrument folders) may name in its section
// "SongWizard" the style table ("StyleTable") and ask for hard-disk copies
// of the loops ("CopyToHardDisk=1"); a pool on a CD or DVD is always
// copied. Its styles are the entries of that table; without one, the pool
// has one style named after its folder.
//
// Thread: the user-interface thread.

#include "tempo/SoundPoolProvider.h"

#include <string>
#include <vector>

namespace vistrel {

class FolderSoundPool final : public SoundPoolProvider {
public:
    /// Reads the pool in `folder` (with or without a trailing '/').
    explicit FolderSoundPool(const std::string& folder);

    /// True when the folder holds at least one instrument.
    bool HasInstruments() const { return !m_instruments.empty(); }

    std::string PoolFolder() override { return m_folder; }
    std::string GetStyleTableName() override { return m_tableName; }
    int GetStyleCount() override { return int(m_styles.size()); }
    std::string GetStyleName(int style) override;
    int GetCurrentStyle() override { return m_currentStyle; }
    void SetCurrentStyle(int style) override;
    int GetInstrumentCount(int) override { return int(m_instruments.size()); }
    std::string GetInstrumentName(int, int instrument) override;
    int GetSampleCount(int, int instrument) override;
    std::string GetSampleName(int, int instrument, int sample) override;
    int GetRepeatCount(int, int instrument, int sample) override;
    bool IsPatternInstrument(int, int instrument) override;
    int GetVariationCount(int, int instrument) override;
    int GetPartCount(int, int instrument, int variation) override;
    std::string GetPartName(int, int instrument, int variation, int part) override;
    std::string GetFollowUp(int, int instrument, const std::string& current, int k) override;
    void ParseLoopName(const std::string& name, std::string& group, int& variation) override;
    std::string GetGroupName(int, const std::string& path) override;
    int GetIntroCount(int, int instrument) override;
    std::string GetIntroName(int, int instrument, int intro) override;
    int GetEndingCount(int, int instrument) override;
    std::string GetEndingName(int, int instrument, int ending) override;
    int GetReferenceCount(int style, int instrument) override { return GetSampleCount(style, instrument); }
    std::string GetReferenceName(int style, int instrument, int reference) override
    {
        return GetSampleName(style, instrument, reference);
    }
    bool HasHarmonies(const std::string& path) override;
    bool IsMediumPresent() override;
    bool RetryMedium() override;
    bool CopyToHardDisk() override { return m_copyToHardDisk; }

private:
    struct Loop {
        std::string name;
        std::string group;
        int variation = -1;
    };
    struct Instrument {
        std::string name;
        std::vector<Loop> main;
        std::vector<Loop> intros;
        std::vector<Loop> endings;
    };

    void Scan();
    const Instrument* InstrumentAt(int instrument) const;
    std::vector<const Loop*> Parts(int instrument, int variation) const;

    std::string m_folder;
    std::string m_tableName;
    bool m_copyToHardDisk = false;
    std::vector<std::string> m_styles;
    int m_currentStyle = -1;
    std::vector<Instrument> m_instruments;
};

} // namespace vistrel
