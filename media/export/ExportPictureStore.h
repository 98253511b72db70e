#pragma once
// The decoded pictures of an export composed on several threads: each
// picture object's picture is decoded once on the user-interface thread, at
// the size the export shows it at (the picture source's own fitting: a JPEG
// decoded reduced by the decoder), and kept as a copy of its own, which the
// threads that compose frames read without changing anything. The
// project's own decoded picture may be dropped meanwhile (the picture
// memory limit) without harm to the copies.
//
// Installed as the renderer's picture source while it lives; the source it
// replaced decodes, and is put back at the end.
//
// Thread: created, filled (Prepare), pruned and destroyed on the
// user-interface thread; ObjectPicture from any thread.

#include "video/RenderServices.h"

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <thread>
#include <tuple>

namespace vistrel {

class ExportPictureStore : public PictureSource {
public:
    ExportPictureStore();
    ~ExportPictureStore() override;
    ExportPictureStore(const ExportPictureStore&) = delete;
    ExportPictureStore& operator=(const ExportPictureStore&) = delete;

    /// The kept copy of the object's picture for `area`. On the thread that
    /// created the store a missing one is decoded and kept; on any other
    /// thread a missing one gives null and marks the thread (TakeMiss).
    const PackedDIB* ObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
        bool exporting) override;
    const PackedDIB* AlphaPlane(ProjektInfo* project) override;
    bool AlphaPlaneFromFile(ProjektInfo* project) override;
    void ForgetPictures() override;

    /// Decodes and keeps the picture of `object` for `area` unless kept.
    /// False when its source gives none.
    bool Prepare(ProjektInfo* project, PlayListEntry* object, const win::RECT& area);
    /// Frees the copies of objects that end at or before `time`.
    void ForgetEndedBefore(int32_t time);
    /// Whether a picture was missing on the calling thread since the last
    /// call; clears the mark.
    static bool TakeMiss();
    /// The copies kept now.
    size_t Count() const;

private:
    using Key = std::tuple<const PlayListEntry*, const ProjektInfo*, int32_t, int32_t>;
    struct Kept {
        PackedDIB* picture = nullptr;
        int32_t end = 0;
    };
    const PackedDIB* Keep(ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting);

    PictureSource& m_previous;
    std::thread::id m_owner;
    mutable std::shared_mutex m_lock;
    std::map<Key, Kept> m_kept;
};

} // namespace vistrel
