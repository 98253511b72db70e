// The COM rules of the readers and the internal modules: faces, counts and
// the standard failures.

#include "media/readers/ASFStream.h"
#include "media/ovv/JpegVideoStream.h"
#include "media/readers/AVIStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/readers/WMVIndexer.h"
#include "media/readers/WMVStream.h"
#include "media/registry/ImportModuleTable.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel {
namespace {

    // A table of factories runs each reader module through one parameterised test of its COM
    // behaviour, and separate tests then cover a reader that was never opened, the indexer's
    // status callback and the indexing function. Each case couples a label with a function that
    // makes the object and hands over one reference. The tests keep a running count from there, so
    // a QueryInterface that forgets its AddRef, or a failing one that adds a reference, shows up
    // in the final Release results.
    struct FactoryCase {
        const char* name;
        IOVVideoImportPlugIn* (*make)();
    };

    // The constructor of CImportModule takes arguments, so this wrapper gives it the parameterless
    // signature that FactoryCase::make needs.
    IOVVideoImportPlugIn* MakeInternal()
    {
        InternalModuleDescription d;
        d.name = "x";
        return new CImportModule(d, {}, 0);
    }

    // The labels become part of the test names, so they have to be unique and made of letters and
    // digits only.
    const FactoryCase kFactories[] = {
        { "Avi", CreateReaderModule<CAVIStream> }, { "Dv", CreateReaderModule<CAviDVStream> },
        { "Movie", CreateReaderModule<CQuickTimeMovie> }, { "WindowsMedia", CreateReaderModule<CWMVStream> },
        { "Asf", CreateASFStream }, { "Internal", MakeInternal }, { "Ovv", CreateReaderModule<CJpegVideoStream> },
    };

    class ComRules : public ::testing::TestWithParam<FactoryCase> { };

    TEST_P(ComRules, FacesCountsAndFailures)
    {
        // The object starts with one reference, owned by plugIn.
        IOVVideoImportPlugIn* plugIn = GetParam().make();
        IOVVideoStream* stream = nullptr;
        ASSERT_EQ(plugIn->QueryInterface(IID_IOVVideoStream, reinterpret_cast<void**>(&stream)), win::S_OK);
        // One reference from the factory and one from QueryInterface make 2, so AddRef answers 3
        // and Release goes back to 2. Both faces therefore share one counter.
        EXPECT_EQ(stream->AddRef(), 3u);
        EXPECT_EQ(stream->Release(), 2u);
        IOVVideoImportPlugIn* back = nullptr;
        ASSERT_EQ(stream->QueryInterface(IID_IOVVideoImportPlugIn, reinterpret_cast<void**>(&back)), win::S_OK);
        // The way back from the stream must end at the very pointer it started from. The count is
        // now 3.
        EXPECT_EQ(back, plugIn);
        void* unknownA = nullptr;
        void* unknownB = nullptr;
        ASSERT_EQ(stream->QueryInterface(win::IID_IUnknown, &unknownA), win::S_OK);
        ASSERT_EQ(plugIn->QueryInterface(win::IID_IUnknown, &unknownB), win::S_OK);
        // COM identity: IUnknown asked for through either face has to be the same address, since
        // clients compare objects that way. The two queries raise the count to 5.
        EXPECT_EQ(unknownA, unknownB);
        // The variable starts with a non-null value, so the null found afterwards was written by
        // the failing query.
        void* other = &other;
        EXPECT_EQ(stream->QueryInterface(IID_IOVVideoExport, &other), win::E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(stream->QueryInterface(IID_IOVVideoStream, nullptr), win::E_POINTER);
        EXPECT_EQ(plugIn->GetPlugInInfo(nullptr), win::E_POINTER);
        // Releasing the two IUnknown pointers and back takes the count from 5 to 2, so the
        // stream's Release answers 1 and the plug-in's last one 0. A reference leaked by the
        // failed queries above would change both numbers.
        static_cast<win::IUnknown*>(unknownA)->Release();
        static_cast<win::IUnknown*>(unknownB)->Release();
        back->Release();
        EXPECT_EQ(stream->Release(), 1u);
        EXPECT_EQ(plugIn->Release(), 0u);
    }

    INSTANTIATE_TEST_SUITE_P(Media, ComRules, ::testing::ValuesIn(kFactories),
                             [](const auto& info) { return std::string(info.param.name); });

    // No file is opened here, so calls with good arguments answer OLE_E_ADVF. Close is the
    // exception and succeeds.
    TEST(ReaderState, ClosedAndStoppedReadersAnswerTheirCodes)
    {
        IOVVideoImportPlugIn* plugIn = CreateReaderModule<CAVIStream>();
        IOVVideoStream* reader = nullptr;
        ASSERT_EQ(plugIn->QueryInterface(IID_IOVVideoStream, reinterpret_cast<void**>(&reader)), win::S_OK);
        VideoStreamInfo info {};
        int64_t time = 0;
        PackedDIB* frame = nullptr;
        EXPECT_EQ(reader->GetInfo(&info), win::OLE_E_ADVF);
        // A null output pointer is reported as such even on a closed reader: the argument check
        // wins over the state check. GetFrame below keeps the same order for its time pointer.
        EXPECT_EQ(reader->GetInfo(nullptr), win::E_POINTER);
        EXPECT_EQ(reader->Start(0, 0, 0), win::OLE_E_ADVF);
        EXPECT_EQ(reader->Stop(), win::OLE_E_ADVF);
        EXPECT_EQ(reader->GetFrame(kTimeFormatMs, &time, nullptr, &frame, 0, 0), win::OLE_E_ADVF);
        EXPECT_EQ(reader->GetFrame(kTimeFormatMs, nullptr, nullptr, &frame, 0, 0), win::E_POINTER);
        EXPECT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &time), win::OLE_E_ADVF);
        EXPECT_EQ(reader->Close(), win::S_OK);
        // Closing again is no error, so a caller may close without knowing the state.
        EXPECT_EQ(reader->Close(), win::S_OK);
        reader->Release();
        plugIn->Release();
    }

    TEST(IndexerCallback, CountsFacesAndTheClosedStatus)
    {
        // The callback is born with a count of 1. The two queries below raise it to 3, and the
        // releases at the end answer 1 and then 0.
        auto* callback = new CCallback();
        IWMStatusCallback* status = nullptr;
        ASSERT_EQ(callback->QueryInterface(IID_IWMStatusCallback, reinterpret_cast<void**>(&status)), win::S_OK);
        EXPECT_EQ(status, static_cast<IWMStatusCallback*>(callback));
        void* unknown = nullptr;
        ASSERT_EQ(status->QueryInterface(win::IID_IUnknown, &unknown), win::S_OK);
        EXPECT_EQ(unknown, static_cast<win::IUnknown*>(callback));
        void* other = &other;
        EXPECT_EQ(status->QueryInterface(IID_IOVVideoStream, &other), win::E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(status->QueryInterface(IID_IWMStatusCallback, nullptr), win::E_POINTER);

        // A manual-reset event stays set until it is reset, and Wait(0) only polls it, so the test
        // never blocks.
        win::Event closed(win::EventReset::Manual);
        // The event is passed as the context of each call, yet none of these states may set it.
        // Setting it early would wake a waiting thread before the file is closed.
        for (win::DWORD s : { 0u, 1u, 4u, 5u, 11u, 12u, 14u })
            EXPECT_EQ(status->OnStatus(s, win::S_OK, 0, nullptr, &closed), win::S_OK);
        EXPECT_EQ(closed.Wait(0), win::WAIT_TIMEOUT);
        // The closed status without a context must be accepted and not dereferenced.
        EXPECT_EQ(status->OnStatus(kWmtStatusClosed, win::S_OK, 0, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(status->OnStatus(kWmtStatusClosed, win::S_OK, 0, nullptr, &closed), win::S_OK);
        EXPECT_EQ(closed.Wait(0), win::WAIT_OBJECT_0);

        static_cast<win::IUnknown*>(unknown)->Release();
        EXPECT_EQ(status->Release(), 1u);
        EXPECT_EQ(callback->Release(), 0u);
    }

    TEST(IndexFile, ReportsNotAvailable)
    {
        // A null name and one of 2049 characters get the same code, while an ordinary name gets
        // E_NOTIMPL, although no such file is made here.
        EXPECT_EQ(IndexFile(nullptr), win::E_UNEXPECTED);
        EXPECT_EQ(IndexFile(std::string(2049, 'a').c_str()), win::E_UNEXPECTED);
        EXPECT_EQ(IndexFile("clip.wmv"), win::E_NOTIMPL);
    }

} // namespace
} // namespace vistrel
