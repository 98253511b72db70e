#pragma once
// The decoded pictures of a slideshow whose frames are composed while its
// photos are decoded elsewhere: an export composed on several threads, or a
// full-screen playback that decodes the next photos while it waits for the
// sound. Each picture object's picture is decoded once, at the size the
// frames show it at (the picture source's own fitting: a JPEG decoded
// reduced by the decoder; in an export, for one that a zoom or pan moves,
// the largest size it is placed at), and kept as a copy of its own, which
// the threads that compose frames read without changing anything. The
// project's own decoded picture may be dropped meanwhile (the picture
// memory limit) without harm to the copies.
//
// A picture the source would decode from its JPEG file is only planned on
// the user-interface thread (Prepare) and decoded by whichever thread comes
// first (Decode from the pool, or the first frame that needs it), with a
// decode that touches no project; the others wait for it. Any other picture
// is had from the source on the user-interface thread.
//
// Installed as the renderer's picture source while it lives; the source it
// replaced decodes, and is put back at the end.
//
// Thread: created, planned (Prepare), pruned and destroyed on the
// user-interface thread; ObjectPicture and Decode from any thread.

#include "imaging/PictureFitting.h"
#include "video/RenderServices.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace vistrel {

class DecodedPictureStore : public PictureSource {
public:
    using Key = std::tuple<const PlayListEntry*, const ProjektInfo*, int32_t, int32_t>;

    /// What becomes of a picture that was not planned: kept as a copy, for
    /// the threads that compose an export's frames, or had from the source
    /// each time it is asked for (the source keeps its own decoded copy), as
    /// a playback composing on the user-interface thread alone has it.
    enum class Unplanned : uint8_t { Kept, FromSource };

    explicit DecodedPictureStore(Unplanned unplanned = Unplanned::Kept);
    ~DecodedPictureStore() override;
    DecodedPictureStore(const DecodedPictureStore&) = delete;
    DecodedPictureStore& operator=(const DecodedPictureStore&) = delete;

    /// The kept copy of the object's picture for `area`; a planned one is
    /// decoded here, or waited for while another thread decodes it. On the
    /// thread that created the store a missing one is had from the source
    /// and kept; on any other thread a missing one gives null and marks the
    /// thread (TakeMiss).
    const PackedDIB* ObjectPicture(
        ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting) override;
    const PackedDIB* AlphaPlane(ProjektInfo* project) override;
    bool AlphaPlaneFromFile(ProjektInfo* project) override;
    void ForgetPictures() override;

    /// Makes sure the picture of `object` for `area` will be there, as an
    /// export (`exporting`) or the preview asks for it: kept already,
    /// planned (its key added to `planned`, for Decode), or had from the
    /// source now. False when its source gives none.
    bool Prepare(ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting,
        std::vector<Key>& planned);
    /// Decodes the planned picture of `key` unless another thread took it
    /// or it was forgotten. Any thread.
    void Decode(const Key& key);
    /// Frees the copies of objects that end at or before `time`.
    void ForgetEndedBefore(int32_t time);
    /// Whether a picture was missing on the calling thread since the last
    /// call; clears the mark.
    static bool TakeMiss();
    /// The copies kept or planned now.
    size_t Count() const;
    /// Pictures decoded on other threads than the user-interface thread.
    int64_t DecodedElsewhere() const { return m_decodedElsewhere; }

private:
    // FromSource: not planned, had from the source each time (Unplanned::FromSource).
    enum class State { Planned, Decoding, Ready, Failed, FromSource };
    struct Kept {
        PackedDIB* picture = nullptr;
        int32_t end = 0;
        State state = State::Ready;
        FittedPictureOrder order;
    };
    static Key KeyOf(const ProjektInfo* project, const PlayListEntry* object, const win::RECT& area);
    const PackedDIB* Keep(ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting);
    /// The picture of a planned or kept entry, decoding or waiting as
    /// needed; null when there is no entry (`found` false) or it failed.
    const PackedDIB* Await(const Key& key, bool& found);

    PictureSource& m_previous;
    Unplanned m_unplanned;
    std::thread::id m_owner;
    mutable std::shared_mutex m_lock;
    std::condition_variable_any m_ready;
    std::map<Key, Kept> m_kept;
    std::atomic<int64_t> m_decodedElsewhere { 0 };
};

} // namespace vistrel
