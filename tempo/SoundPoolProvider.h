#pragma once
// What the song wizard asks of a sound pool: its styles, the instruments
// (folders) of a style, their loops, which loops belong to which variation
// of the song's pattern, which may follow which, the intros, endings and
// tempo reference loops, and whether the pool's medium is still there.
// Loop names are file names inside their instrument's folder; a loop's path
// is PoolFolder() + instrument + "/" + loop.
//
// Thread: the user-interface thread.

#include <string>

namespace vistrel {

class SoundPoolProvider {
public:
    virtual ~SoundPoolProvider() = default;

    /// The folder that holds the instrument folders, with a trailing '/'.
    virtual std::string PoolFolder() = 0;
    /// The name of the style table in use (a key of the profile section
    /// "SongWizard"); empty: no style table.
    virtual std::string GetStyleTableName() = 0;

    virtual int GetStyleCount() = 0;
    virtual std::string GetStyleName(int style) = 0;
    /// -1 while none is chosen.
    virtual int GetCurrentStyle() = 0;
    virtual void SetCurrentStyle(int style) = 0;

    virtual int GetInstrumentCount(int style) = 0;
    virtual std::string GetInstrumentName(int style, int instrument) = 0;

    virtual int GetSampleCount(int style, int instrument) = 0;
    virtual std::string GetSampleName(int style, int instrument, int sample) = 0;
    /// How many times loop `sample` is used in a row; 0: not usable as a start.
    virtual int GetRepeatCount(int style, int instrument, int sample) = 0;

    /// True: the instrument's loops follow the bar's variation.
    virtual bool IsPatternInstrument(int style, int instrument) = 0;
    virtual int GetVariationCount(int style, int instrument) = 0;
    virtual int GetPartCount(int style, int instrument, int variation) = 0;
    virtual std::string GetPartName(int style, int instrument, int variation, int part) = 0;
    /// A loop that may follow `current`: `k` is the variation for a pattern
    /// instrument, the candidate number 0 ... 31 for a free one. Empty when
    /// there is none.
    virtual std::string GetFollowUp(int style, int instrument, const std::string& current, int k) = 0;
    /// The group and the variation number (-1: any) a loop's name encodes.
    virtual void ParseLoopName(const std::string& name, std::string& group, int& variation) = 0;
    /// The group name of a loop file, without the intro or ending mark.
    virtual std::string GetGroupName(int style, const std::string& path) = 0;

    virtual int GetIntroCount(int style, int instrument) = 0;
    virtual std::string GetIntroName(int style, int instrument, int intro) = 0;
    virtual int GetEndingCount(int style, int instrument) = 0;
    virtual std::string GetEndingName(int style, int instrument, int ending) = 0;
    virtual int GetReferenceCount(int style, int instrument) = 0;
    virtual std::string GetReferenceName(int style, int instrument, int reference) = 0;

    /// Whether the loop at `path` has harmony variants.
    virtual bool HasHarmonies(const std::string& path) = 0;
    /// Whether the pool's medium is (still) there; asks for it again.
    virtual bool IsMediumPresent() = 0;
    virtual bool RetryMedium() = 0;
    /// Whether loops are kept as copies on the hard disk.
    virtual bool CopyToHardDisk() = 0;
};

} // namespace vistrel
