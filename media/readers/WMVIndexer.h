#pragma once
// Indexing finished Windows Media files, and the status callback an indexer
// reports to. Files are written and read through the media libraries linked
// into the program, which keep the index of a file themselves (a written ASF
// file carries its index, and reading never needs one), so there is no
// indexer here: IndexFile reports that it is not available. The callback
// keeps its interface for whoever drives an indexer.
// Thread: OnStatus may be called on any thread.

#include "platform/com/Unknown.h"
#include "platform/win/Sync.h"

namespace vistrel {

/// {6D7CDC70-9888-11D3-8EDC-00C04F6109CF}
constexpr win::IID IID_IWMStatusCallback
    = { 0x6D7CDC70, 0x9888, 0x11D3, { 0x8E, 0xDC, 0x00, 0xC0, 0x4F, 0x61, 0x09, 0xCF } };

/// Statuses an indexer reports.
constexpr win::DWORD kWmtStatusClosed = 13;

/// The status face of a reader, editor or indexer client.
class IWMStatusCallback : public win::IUnknown {
public:
    /// `value` holds `type`-typed data of `valueSize` bytes (may be null);
    /// `context` is what the client handed to the operation.
    virtual win::HRESULT OnStatus(win::DWORD status, win::HRESULT result, win::DWORD type, const uint8_t* value,
                                  void* context) = 0;

protected:
    ~IWMStatusCallback() = default;
};

/// The indexer's callback: the status "closed" (13) sets the event that the
/// context points at (a win::Event); every other status is ignored. The
/// count starts at 1; IUnknown and IWMStatusCallback are answered.
class CCallback final : public win::ComObject<IWMStatusCallback> {
public:
    win::HRESULT OnStatus(win::DWORD status, win::HRESULT result, win::DWORD type, const uint8_t* value,
                          void* context) override;

private:
    ~CCallback() override = default;
    void* FindInterface(win::REFIID iid) override;
};

/// Builds the index of the finished Windows Media file `fileName`.
/// E_UNEXPECTED for a null name or one longer than 2048 characters;
/// otherwise E_NOTIMPL: not available, there is no indexer (see above).
win::HRESULT IndexFile(const char* fileName);

} // namespace vistrel
