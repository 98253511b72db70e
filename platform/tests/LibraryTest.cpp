/*
 * Checks the Windows-style library calls against the real loader, with libm as a library whose
 * functions are known. Failures must give null and leave a text that names what was missing. The
 * folder search is tested with a copy of libm under a name the system does not have, so only the
 * given folders can supply it.
 */
#include "platform/win/Library.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

using namespace win;

namespace {

using CosFunction = double (*)(double);

// Where the loader found libm, for copying it under another name.
std::filesystem::path SystemLibmPath()
{
    // RTLD_NOLOAD returns a handle only if libm is already in the process; otherwise it is loaded
    // for the lookup.
    void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen("libm.so.6", RTLD_NOW);
    link_map* map = nullptr;
    std::filesystem::path path;
    // The name belongs to the loader's entry, so it is copied before dlclose. If any step fails
    // the path stays empty, which the caller checks.
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map)
        path = map->l_name;
    if (handle)
        dlclose(handle);
    return path;
}

} // namespace

TEST(Library, FindsASystemLibraryAndItsEntryPoint)
{
    HMODULE const libm = LoadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr) << LibraryErrorText();
    auto const cosine = reinterpret_cast<CosFunction>(GetProcAddress(libm, "cos"));
    ASSERT_NE(cosine, nullptr) << LibraryErrorText();
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(FreeLibrary(libm), TRUE);
}

TEST(Library, MissingLibraryGivesNullWithTheLoadersReason)
{
    // A bare name goes through the loader's search and a path does not; the error text must name
    // the file in both cases.
    EXPECT_EQ(LoadLibrary("libvistrel-no-such-library.so"), nullptr);
    EXPECT_NE(LibraryErrorText().find("libvistrel-no-such-library.so"), std::string::npos)
        << LibraryErrorText();
    EXPECT_EQ(LoadLibrary("/nonexistent/folder/libm.so.6"), nullptr);
    EXPECT_NE(LibraryErrorText().find("/nonexistent/folder/libm.so.6"), std::string::npos)
        << LibraryErrorText();
}

TEST(Library, MissingEntryPointGivesNullWithTheLoadersReason)
{
    HMODULE const libm = LoadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr);
    EXPECT_EQ(GetProcAddress(libm, "vistrel_no_such_entry"), nullptr);
    EXPECT_NE(LibraryErrorText().find("vistrel_no_such_entry"), std::string::npos) << LibraryErrorText();
    // The reason stays for the message even after a successful clean-up.
    EXPECT_EQ(FreeLibrary(libm), TRUE);
    EXPECT_NE(LibraryErrorText().find("vistrel_no_such_entry"), std::string::npos);
}

TEST(Library, NullHandlesAreRefused)
{
    // Null handles are turned down with a plain failure result.
    EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(FreeLibrary(nullptr), FALSE);
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_FALSE(LibraryErrorText().empty());
}

TEST(Library, BareNameIsFoundInTheProgramFoldersBeforeTheSystemPath)
{
    std::filesystem::path const libm = SystemLibmPath();
    ASSERT_FALSE(libm.empty()) << "the C library's libm.so.6 is not loadable";
    vistrel::testing::TempDir first;
    vistrel::testing::TempDir second;
    // The first folder stays empty, so the search must go on past a folder without the file.
    std::filesystem::copy_file(libm, second / "libvistrel-probe.so");
    std::filesystem::path const folders[] = { first.Path(), second.Path() };

    HMODULE const probe = LoadLibraryFromFolders("libvistrel-probe.so", folders);
    ASSERT_NE(probe, nullptr) << LibraryErrorText();
    // The loader's own record tells which file was opened, which a working cos alone would not
    // prove.
    link_map* map = nullptr;
    ASSERT_EQ(dlinfo(probe, RTLD_DI_LINKMAP, &map), 0);
    EXPECT_EQ(std::filesystem::path(map->l_name), second / "libvistrel-probe.so");
    auto const cosine = reinterpret_cast<CosFunction>(GetProcAddress(probe, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(FreeLibrary(probe), TRUE);

    // Not on the system's path, so without the folders it is not found.
    EXPECT_EQ(LoadLibraryFromFolders("libvistrel-probe.so", {}), nullptr);
}

TEST(Library, ProgramFoldersAreTheExecutablesFolderThenLibBesideIt)
{
    std::vector<std::filesystem::path> const folders = ProgramLibraryFolders();
    ASSERT_EQ(folders.size(), 2u);
    // The first folder must contain this test program itself.
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "platform_tests"));
    // lib is a sibling of the program's folder, not inside it: a program in /x/bin gets /x/lib.
    EXPECT_EQ(folders[1], folders[0].parent_path() / "lib");
}
