// The import module registry over files made by ffmpeg, sox and ImageMagick.

#include "engine/services/MediaService.h"
#include "media/readers/AVIStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/Guid.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // One lookup and its outcome. The expected type is checked twice, once from the registry and
    // once from the media service, so the two must agree for every row.
    struct FindCase {
        const char* name;
        const char* file; ///< a fixture, or a path that does not exist when it starts with "/"
        // Handed to FindModuleForFile unchanged; the media service gets it as a bool. The rows use
        // 0, where the file must be there to be probed, and 1, where the name alone decides:
        // "/nowhere/movie.m4v" still gives 45.
        win::DWORD mode;
        // The value FindModuleForFile returns, 0 when no module takes the file.
        int32_t typeId;
        const char* moduleId; ///< null when no module takes the file
    };

    // Kept as text because the test compares them with the output of GuidToString: braces and
    // upper-case digits are part of the match.
    const char* const kAvi = "{C1C4EDEA-EFD7-4828-B2C7-A6C7223385EC}";
    const char* const kDv = "{D8A3603C-F8F0-467D-9CC6-EBCBFA6EF683}";
    const char* const kMovie = "{9959C85D-67A9-4290-BFFD-57B4A7CD9F0B}";
    const char* const kWindowsMedia = "{1D3A1675-D76A-4C62-A7F3-A207CCDBFBAB}";
    const char* const kRiff = "{C943F92D-1A2C-4094-8D6D-AAB4C6AAB92F}";
    const char* const kBitmap = "{CF5CF2A8-340A-400C-9A25-4F35921FBBC1}";
    const char* const kDirectShow = "{0C67C614-F689-4B80-8B20-E98895888EE4}";

    // Several files stand here under both modes, since the answers may differ. dv.avi goes to kDv
    // when probed but to kAvi by extension; tone.wav gives 40 when probed and 0 by extension. The
    // file "tone" has no extension at all and still reaches kRiff in mode 0, so there the contents
    // decide.
    const FindCase kFinds[] = {
        { "Avi", "clip.avi", 0, 45, kAvi },
        { "DvInAviReachesDvReader", "dv.avi", 0, 45, kDv },
        { "Mov", "clip.mov", 0, 45, kMovie },
        { "Mp4", "colour.mp4", 0, 45, kMovie },
        { "M4v", "colour.m4v", 0, 45, kMovie },
        { "Mp4ByExtension", "colour.mp4", 1, 45, kMovie },
        { "Mkv", "colour.mkv", 0, 45, kMovie },
        { "MkvByExtension", "colour.mkv", 1, 45, kMovie },
        { "WebM", "colour.webm", 0, 45, kMovie },
        { "WebMByExtension", "colour.webm", 1, 45, kMovie },
        { "MissingM4vByExtension", "/nowhere/movie.m4v", 1, 45, kMovie },
        { "Asf", "clip.asf", 0, 45, kWindowsMedia },
        { "MpegProgramStreamIsAMovie", "clip.mpg", 0, 45, kMovie },
        { "MpegByExtension", "clip.mpg", 1, 45, kMovie },
        { "MpegSoundIsCompressedMedia", "sound.mpg", 0, 105, kDirectShow },
        { "WaveFull", "tone.wav", 0, 40, kRiff },
        { "ExtensibleWave24Full", "tone24.wav", 0, 40, kRiff },
        { "WaveByExtensionIsNotMatched", "tone.wav", 1, 0, nullptr },
        { "Bmp", "picture.bmp", 0, 51, kBitmap },
        { "Jpeg", "picture.jpg", 0, 51, kBitmap },
        { "JpegByExtension", "picture.jpg", 1, 51, kBitmap },
        { "NoExtensionFull", "tone", 0, 40, kRiff },
        { "NoExtensionByExtension", "tone", 1, 0, nullptr },
        { "MissingMovByExtension", "/nowhere/movie.mov", 1, 45, kMovie },
        { "AviByExtensionUnprobed", "dv.avi", 1, 45, kAvi },
    };

    // Creates the registry before each row and destroys it afterwards, so flags or modules changed
    // by one test don't reach the next through the shared ImportController().
    class RegistryFinds : public ::testing::TestWithParam<FindCase> {
    protected:
        void SetUp() override { CreateImportController(); }
        void TearDown() override { DestroyImportController(); }
    };

    TEST_P(RegistryFinds, ModuleAndTypeOfFile)
    {
        const FindCase& c = GetParam();
        std::string const path = c.file[0] == '/' ? std::string(c.file) : testing::Fixture(c.file);
        win::GUID id {};
        EXPECT_EQ(ImportController()->FindModuleForFile(path.c_str(), &id, c.mode), c.typeId);
        // A row without a module checks the returned type only; what the lookup leaves in the id
        // is not pinned down.
        if (c.moduleId) {
            EXPECT_EQ(win::GuidToString(id), c.moduleId);
        }
        // The engine asks through its media service.
        EXPECT_EQ(Media().FindModuleForFile(path, c.mode != 0), c.typeId);
    }

    // The row's name becomes the last part of the test's name. GoogleTest needs it unique within
    // the suite and made of letters and digits, so a new row can't reuse a name or contain spaces.
    INSTANTIATE_TEST_SUITE_P(Media, RegistryFinds, ::testing::ValuesIn(kFinds),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(Registry, FilterStringsListTheIncludeListsOfTheChosenModules)
    {
        CreateImportController();
        // The whole string is compared, so the order of the modules counts, and so does the
        // repeated *.AVI: the lists are joined as they are, without dropping duplicates.
        EXPECT_EQ(BuildImportFilter(1913), "Slideshows and video files|*.dsq;*.OVV;*.AVI;*.WMV;*.ASF;*.AVI;*.MOV;*.QT;"
                                           "*.DV;*.RAW;*.MP4;*.M4V;*.MKV;*.WEBM;*.MPG;*.MPEG;*.M1V;*.M2V;*.VOB;*.TS|"
                                           "All files (*.*)|*.*||");
        EXPECT_EQ(BuildImportFilter(1914), "Audio files|*.WAV;*.CDA;*.AIFF;*.AIF;*.AIFC;*.MP3;*.WMA;*.MPG;*.MPA;"
                                           "*.M2A;*.M1A;*.OGG;*.OGA;*.AAC;*.M4A;*.FLAC|All files (*.*)|*.*||");
        DestroyImportController();
        // Without a registry the call still answers: the label and the "All files" entry stay, and
        // the pattern list between them is empty.
        EXPECT_EQ(BuildImportFilter(1914), "Audio files||All files (*.*)|*.*||");
    }

    TEST(Registry, TableRowsAgreeWithTheReadersOwnDescriptions)
    {
        CreateImportController();
        int32_t count = 0;
        ASSERT_EQ(ImportController()->GetCount(&count), win::S_OK);
        EXPECT_EQ(count, 15); // the external module is not registered
        // Two indexes run side by side: i counts registered modules, row counts table rows. They
        // part at the external module's row, which the table has and the registry lacks. If that
        // row were number 5, module 5 would be compared with row 6, and each later module with the
        // row one further on. The registry must therefore keep the table's order.
        size_t row = 0;
        for (int32_t i = 0; i < count; ++i, ++row) {
            if (ImportModuleTable()[row].factory == CreateExternalImportModule)
                ++row;
            const ImportModuleRow& r = ImportModuleTable()[row];
            IOVVideoImportPlugIn* module = nullptr;
            ASSERT_EQ(ImportController()->GetModule(i, &module, 0), win::S_OK);
            ImportPlugInInfo info;
            ASSERT_EQ(module->GetPlugInInfo(&info), win::S_OK);
            EXPECT_EQ(info.size, sizeof(ImportPlugInInfo));
            EXPECT_STREQ(info.name, r.name);
            EXPECT_EQ(info.moduleId, r.moduleId) << r.name;
            EXPECT_EQ(info.capabilities, r.capabilities) << r.name;
            // EXPECT_STREQ tells a null pointer from an empty string, so both sides are mapped to
            // "" first: a module without extensions may report either.
            EXPECT_STREQ(info.extensions ? info.extensions : "", r.extensions ? r.extensions : "");
            // Comes after the last comparison, because info.name and info.extensions are read up
            // to there.
            FreePlugInInfoStrings(info);
        }
        DestroyImportController();
    }

    TEST(Registry, NewInstancesDisabledModulesAndUnknownIds)
    {
        CreateImportController();
        iFileImportController* registry = ImportController();
        // An internal module has no factory: S_OK, output untouched.
        IOVVideoImportPlugIn* module = nullptr;
        // The result is dereferenced unchecked, so the literal must stay a well-formed GUID.
        win::GUID const vfx = *win::GuidFromString("{EA85D062-7590-400F-BC5D-7B4786BE69C9}");
        EXPECT_EQ(registry->GetModuleByGuid(vfx, &module, kNewInstance), win::S_OK);
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(registry->GetModuleByGuid(kAviImportModuleId, &module, kNewInstance), win::S_OK);
        ASSERT_NE(module, nullptr);
        // A count of 0 shows that the caller held the only reference to a kNewInstance module; the
        // registry keeps none of its own.
        EXPECT_EQ(module->Release(), 0u);
        // An id that no module has is a failure, unlike the known module without a factory above,
        // which gives S_OK.
        EXPECT_EQ(registry->GetModuleByGuid(win::GUID {}, &module, 0), win::E_FAIL);
        // The id is a registered one here, so the error can only come from the missing output
        // pointer.
        EXPECT_EQ(registry->GetModuleByGuid(kAviImportModuleId, nullptr, 0), win::E_POINTER);
        // With the AVI module off, an ordinary AVI reaches the DV reader,
        // which refuses it.
        ASSERT_EQ(registry->SetModuleFlags(kAviImportModuleId, kModuleDisabled), win::S_OK);
        uint32_t flags = 0;
        EXPECT_EQ(registry->GetModuleFlags(kAviImportModuleId, &flags), win::S_OK);
        EXPECT_EQ(flags, kModuleDisabled);
        // Null is accepted for the id when only the type is wanted. The same file gives 45 in the
        // table above, so the 0 comes from the disabled module.
        EXPECT_EQ(registry->FindModuleForFile(testing::Fixture("clip.avi").c_str(), nullptr, 0), 0);
        DestroyImportController();
    }

} // namespace
} // namespace vistrel
