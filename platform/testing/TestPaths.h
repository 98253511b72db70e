#pragma once
// Paths of the checkout and of the build folder that tests read: their data,
// the folder for screenshots, programs and plug-ins built beside them.
//
// They are not pasted into the test files as definitions on the compiler's
// command line: a path of one checkout in every test file would keep a clone
// in another folder out of the compiler cache. Each test program has small
// generated files of its own that return them (vistrel_tests and
// vistrel_test_path in cmake/Vistrel.cmake), compiled once per program; a
// test program links only the ones it is given.

namespace vistrel::testpaths {

/// <build folder>/screenshots, where tests save pictures of their windows.
char const* ScreenshotDir();
/// The tests/data folder beside the test program's own sources.
char const* TestData();
/// The checkout's root.
char const* SourceDir();
/// The program itself (shell_tests).
char const* Exe();
/// The peer program of the explorer's TCP/IP link (explorer_tests).
char const* LinkPeer();
/// The skin's generator (controls_tests).
char const* SkinGenerator();
/// The disc writer's library, the current one and an older one (publishing_tests).
char const* DiscLibrary();
char const* OldDiscLibrary();
/// The folder of the plug-in transitions built for the tests (video_tests).
char const* TestPluginDir();

} // namespace vistrel::testpaths

#define VISTREL_SCREENSHOT_DIR (::vistrel::testpaths::ScreenshotDir())
#define VISTREL_TEST_DATA (::vistrel::testpaths::TestData())
#define VISTREL_SOURCE_DIR (::vistrel::testpaths::SourceDir())
#define VISTREL_EXE (::vistrel::testpaths::Exe())
#define VISTREL_LINK_PEER (::vistrel::testpaths::LinkPeer())
#define VISTREL_SKIN_GENERATOR (::vistrel::testpaths::SkinGenerator())
#define VISTREL_DISC_LIBRARY (::vistrel::testpaths::DiscLibrary())
#define VISTREL_OLD_DISC_LIBRARY (::vistrel::testpaths::OldDiscLibrary())
#define VISTREL_TEST_PLUGIN_DIR (::vistrel::testpaths::TestPluginDir())
