# Helpers shared by the subsystem folders.

# vistrel_line_tables(TARGET) gives a Debug build of TARGET line tables only
# (-g1) instead of full debug information: a sanitizer report or a backtrace
# still names file, line and function, and a library file compiles in 20 to
# 30 % less time into an object of half the size or less. Configure with
# -DVISTREL_FULL_DEBUG_INFO=ON to step through the code with its variables in
# a debugger.
option(VISTREL_FULL_DEBUG_INFO "Full debug information (-g) in Debug builds of the libraries and programs" OFF)
function(vistrel_line_tables target)
    if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT VISTREL_FULL_DEBUG_INFO)
        target_compile_options(${target} PRIVATE -g1)
    endif()
endfunction()

# vistrel_untagged(TARGET) compiles TARGET without Qt's version tag. Every
# file that reads a Qt header (the precompiled ones included) otherwise
# names a symbol of Qt's core library that holds the Qt version it was built
# against, and a program linking that object loads the library at start-up
# even when nothing else of Qt is used: about 35 ms of CPU for each fresh
# sound job. The libraries go without it; the programs (the program's own
# main, the tests) keep it, so a program that uses Qt still refuses to start
# against an older Qt. The precompiled headers a library reuses carry the
# same definition, as their users' flags must match.
function(vistrel_untagged target)
    target_compile_definitions(${target} PRIVATE QT_NO_VERSION_TAGGING)
endfunction()

# Precompiled headers: the standard, Qt and GoogleTest headers most files
# read are compiled once per kind of target instead of once per file. Three
# small targets hold them (vistrel_pch_core for the libraries without Qt's
# widgets, vistrel_pch_widgets for the other libraries, vistrel_pch_tests for
# the test programs), and every library or test program of that kind reuses
# its header, which needs the same compile flags: the line tables and
# position-independent code of the libraries, of the programs for the tests.
# The compiler cache takes the header's build and its users as long as it is
# told to (the sloppiness in scripts/env.sh). -DVISTREL_PCH=OFF reads the
# headers in every file, as when checking that a file includes what it uses.
option(VISTREL_PCH "Precompile the standard, Qt and GoogleTest headers most files read" ON)
set(vistrel_pch_std <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <span> <string>
    <string_view> <system_error> <vector>)
set(vistrel_pch_qt <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QPainter> <QPointer> <QPushButton>
    <QString> <QTimer> <QVBoxLayout> <QWidget>)
function(vistrel_pch_targets)
    if(NOT VISTREL_PCH)
        return()
    endif()
    set(stub ${PROJECT_BINARY_DIR}/vistrel_pch_stub.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled headers' own target compiles this.\n")
    set(main ${PROJECT_BINARY_DIR}/vistrel_pch_main.cpp)
    file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
    add_library(vistrel_pch_core STATIC ${stub})
    target_link_libraries(vistrel_pch_core PRIVATE Qt6::Core)
    target_precompile_headers(vistrel_pch_core PRIVATE ${vistrel_pch_std})
    vistrel_line_tables(vistrel_pch_core)
    vistrel_untagged(vistrel_pch_core)
    add_library(vistrel_pch_widgets STATIC ${stub})
    target_link_libraries(vistrel_pch_widgets PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core)
    target_precompile_headers(vistrel_pch_widgets PRIVATE ${vistrel_pch_std} ${vistrel_pch_qt})
    vistrel_line_tables(vistrel_pch_widgets)
    vistrel_untagged(vistrel_pch_widgets)
    if(VISTREL_TESTS)
        add_executable(vistrel_pch_tests ${main})
        target_link_libraries(vistrel_pch_tests PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core GTest::gtest GTest::gmock)
        target_precompile_headers(vistrel_pch_tests PRIVATE ${vistrel_pch_std} ${vistrel_pch_qt}
            <gtest/gtest.h> <gmock/gmock.h> <sstream> <iterator> <set> <random> <utility>)
        if(CMAKE_BUILD_TYPE STREQUAL "Debug")
            target_compile_options(vistrel_pch_tests PRIVATE -g1)
        endif()
    endif()
endfunction()

# vistrel_use_pch(TARGET KIND) lets TARGET reuse the precompiled headers of
# vistrel_pch_KIND (core, widgets or tests).
# The targets built with units and the precompiled headers: all of them
# unless a list of targets is given (the others then keep their files apart
# and read their own headers, as when looking for a clash of names that a
# unit brings about).
set(VISTREL_UNITY_TARGETS "all"
    CACHE STRING "Targets built with unity units and precompiled headers, or all")
function(vistrel_build_checked target out)
    if(VISTREL_UNITY_TARGETS STREQUAL "all" OR target IN_LIST VISTREL_UNITY_TARGETS)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(vistrel_use_pch target kind)
    vistrel_build_checked(${target} checked)
    if(VISTREL_PCH AND checked)
        target_precompile_headers(${target} REUSE_FROM vistrel_pch_${kind})
    endif()
endfunction()

# The libraries' files are compiled together per unit, as the test programs'
# are (see vistrel_tests), VISTREL_LIBRARY_UNITY_BATCH files to a unit; 1
# compiles each file on its own. The files of a unit share one anonymous
# namespace, so a file's own helpers have names of their own (not "Id", "Q" or
# "s_service" beside a neighbour's), and a helper two files need lives in a
# header. A file that cannot share a unit is marked with
# SKIP_UNITY_BUILD_INCLUSION in its folder, with the reason: each such file
# reads the precompiled header alone, several CPU-seconds apiece.
# A Release build compiles its units too: each compile reads the precompiled
# headers and instantiates again the templates they leave pending, several
# CPU-seconds before the first line of the file, which the program's build paid
# 947 times with one object per file. A Release build with the benchmarks
# (VISTREL_BENCH) keeps one object per library file: the bench's job programs
# link a library file's object only when they use it, and so load a handful of
# shared libraries, not the whole program's (from units, even with the unused
# sections dropped at the link, the mixdown job needed Qt's widgets, OpenCV
# and libjpeg, 15 libraries instead of 9, through its neighbours' static data).
# For the same reason a class with Q_OBJECT includes its "moc_<name>.cpp" at
# the end of its own .cpp: the meta-object code then sits in the class's
# object, not in the library's one mocs_compilation object, where the first
# signal a program names would link every class of the library with all it
# uses.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND VISTREL_BENCH)
    set(vistrel_library_batch_default 1)
else()
    set(vistrel_library_batch_default 16)
endif()
set(VISTREL_LIBRARY_UNITY_BATCH ${vistrel_library_batch_default} CACHE STRING
    "Library files compiled together in one unit")
function(vistrel_library_unity target)
    vistrel_build_checked(${target} checked)
    if(VISTREL_LIBRARY_UNITY_BATCH GREATER 1 AND checked)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VISTREL_LIBRARY_UNITY_BATCH})
        # GCC takes a file included into a unit for a header and warns of a
        # class holding a type of the file's anonymous namespace (see
        # vistrel_tests), which cannot be defined twice in a .cpp.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()

# vistrel_library(NAME [OWN_PCH] DEPS ...) builds the static library NAME from every
# .cpp below the calling folder except main.cpp and those in tests/ (and in
# any folder or file named in EXCLUDE, relative to the calling folder). The
# folder's parent is the include root, so headers are included as
# "engine/PlayList.h". OWN_PCH gives a library whose compile flags differ
# from the others' (definitions of the system headers) precompiled headers of
# its own.
function(vistrel_library name)
    cmake_parse_arguments(ARG "OWN_PCH" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    # Excluded folders (tests/ and those named) are matched below the calling
    # folder only, so that a checkout path holding the same name excludes
    # nothing.
    set(kept)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        set(drop FALSE)
        if(rel MATCHES "(^|/)tests/" OR rel MATCHES "(^|/)main\\.cpp$")
            set(drop TRUE)
        endif()
        foreach(ex ${ARG_EXCLUDE})
            if(rel MATCHES "(^|/)${ex}/" OR rel STREQUAL ex)
                set(drop TRUE)
            endif()
        endforeach()
        if(NOT drop)
            list(APPEND kept ${src})
        endif()
    endforeach()
    set(sources ${kept})
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(cpp)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
        vistrel_line_tables(${name})
        vistrel_untagged(${name})
        vistrel_library_unity(${name})
        # A library whose code reaches Qt's widgets reads their headers too.
        vistrel_build_checked(${name} checked)
        if(ARG_OWN_PCH AND VISTREL_PCH AND checked)
            target_precompile_headers(${name} PRIVATE ${vistrel_pch_std} ${vistrel_pch_qt})
        elseif(TARGET vistrel_pch_widgets AND "${ARG_DEPS}" MATCHES "Qt6::Widgets|(^|;)(platform|editing|controls|imaging|video|audio|media|publishing|explorer|tempo|AudioEffects|Dsp|shell)(;|$)")
            vistrel_use_pch(${name} widgets)
        else()
            vistrel_use_pch(${name} core)
        endif()
    else()
        # Headers only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# vistrel_test_path(TARGET FUNCTION VALUE) gives test program TARGET the
# function vistrel::testpaths::FUNCTION of platform/testing/TestPaths.h,
# returning VALUE (a path; generator expressions such as $<TARGET_FILE:...>
# are taken). Each is a generated file of one line, compiled on its own, so
# that the test files hold no path of the checkout or of the build folder and
# a clone in another folder finds them in the compiler cache.
function(vistrel_test_path target function value)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths/${function}.cpp)
    file(GENERATE OUTPUT ${file} CONTENT
        "#include \"platform/testing/TestPaths.h\"\nchar const* vistrel::testpaths::${function}() { return \"${value}\"; }\n")
    target_sources(${target} PRIVATE ${file})
    set_source_files_properties(${file} PROPERTIES GENERATED ON
        SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# vistrel_tests(NAME [SHARDS n] [NO_UNITY] DEPS ...) builds one GoogleTest program NAME from
# every .cpp in the calling folder's tests/, and in the tests/ of its
# sub-folders, and registers it with CTest as n shards (4 unless given): each
# shard is one process that runs every n-th case (GoogleTest's sharding), so
# that a run starts a few processes per program instead of one per case. A
# failing shard prints only its failures (--gtest_brief); run the program
# with --gtest_filter to single out a case.
# The seconds after which a ctest entry counts as hung: far beyond what the
# longest entry takes on a machine whose cores are all busy.
set(VISTREL_TEST_TIMEOUT 10800)

# The shared test main (an offscreen QApplication, a temporary program folder
# when none is set) comes from the vistrel_testmain library.
function(vistrel_tests name)
    if(NOT VISTREL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "NO_UNITY" "SHARDS;LENIENT_STRINGS" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    # tests/ below the calling folder (not in the checkout's own path).
    set(kept)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        if(rel MATCHES "(^|/)tests/")
            list(APPEND kept ${src})
        endif()
    endforeach()
    set(sources ${kept})
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vistrel_testmain GTest::gtest GTest::gmock)
    vistrel_test_path(${name} ScreenshotDir "${CMAKE_BINARY_DIR}/screenshots")
    vistrel_test_path(${name} TestData "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    vistrel_test_path(${name} SourceDir "${PROJECT_SOURCE_DIR}")
    # Line tables are all a failure report needs of the test bodies; the
    # fuller debug information of the product code stays.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        target_compile_options(${name} PRIVATE -g1)
    endif()
    vistrel_use_pch(${name} tests)
    # Each test file spends most of its compile time reading the same Qt,
    # GoogleTest and standard headers: compiled eight to a unit they are read
    # once per eight, which cuts a test program's compile time to about a
    # third. The files of a unit share one anonymous namespace, so a helper
    # two test files of a program both need lives in a support header of the
    # tests' folder, and one file's own helpers have names of their own.
    # NO_UNITY leaves a program's files on their own (no program needs it
    # now; it is there for one whose helpers have not been sorted out yet).
    if(NOT ARG_NO_UNITY AND VISTREL_TEST_UNITY_BATCH GREATER 1)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VISTREL_TEST_UNITY_BATCH})
        # GCC takes a file included into such a unit for a header and warns
        # that a TEST_F class derived from a fixture in the file's anonymous
        # namespace could be defined twice, which cannot happen to a .cpp.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
    set(shards 4)
    if(ARG_SHARDS)
        set(shards ${ARG_SHARDS})
    endif()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
        math(EXPR number "${i} + 1")
        set(test "${name}[${number}/${shards}]")
        add_test(NAME ${test} COMMAND ${name} --gtest_brief=1)
        # A test that hangs fails its shard after three hours instead of
        # holding the whole run until CI's limit. The limit only catches
        # hangs (a test's own waits for a state give up after five minutes):
        # on a machine whose cores are all busy with other work a sanitizer
        # shard of the whole-program tests takes up to 25 minutes, and more
        # with busy loops beside the run (docs/testing.md).
        set_tests_properties(${test} PROPERTIES TIMEOUT ${VISTREL_TEST_TIMEOUT} ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
        if(ARG_LENIENT_STRINGS)
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${ARG_LENIENT_STRINGS}")
        endif()
    endforeach()
    # Tests (a gtest filter) that go through a library which hands the C
    # string functions buffers it knows to be unterminated (libcurl parses
    # FTP reply codes with strtol straight out of its receive buffer): they
    # run in a process of their own with AddressSanitizer's strict string
    # checks off, all other checks still on.
    if(ARG_LENIENT_STRINGS)
        set(test "${name}[lenient strings]")
        add_test(NAME ${test} COMMAND ${name} --gtest_brief=1 --gtest_filter=${ARG_LENIENT_STRINGS})
        set_tests_properties(${test} PROPERTIES TIMEOUT ${VISTREL_TEST_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::strict_string_checks=0")
    endif()
endfunction()

# vistrel_moc_where_needed(DIR) turns AUTOMOC off for every target of DIR and
# its sub-folders whose own files declare no Qt object (no Q_OBJECT, Q_GADGET,
# Q_NAMESPACE or Q_PLUGIN_METADATA in a listed file or in the header beside a
# listed .cpp, where moc looks too). Moc would find nothing in them, and the
# empty file it leaves is still compiled, reading the target's precompiled
# header: several CPU-seconds each for nothing, in most targets of the build.
# A target that does need moc and lost it fails to link (no staticMetaObject).
function(vistrel_moc_where_needed dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(automoc ${target} AUTOMOC)
        if(NOT automoc)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(files)
        foreach(src ${sources})
            if(NOT IS_ABSOLUTE "${src}")
                set(src ${source_dir}/${src})
            endif()
            if(src MATCHES "\\.(h|hpp|cpp|cc)$")
                list(APPEND files ${src})
                string(REGEX REPLACE "\\.(cpp|cc)$" ".h" header "${src}")
                list(APPEND files ${header})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES files)
        set(needed FALSE)
        foreach(file ${files})
            if(EXISTS ${file})
                file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA" LIMIT_COUNT 1)
                if(hits)
                    set(needed TRUE)
                    break()
                endif()
            endif()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        vistrel_moc_where_needed(${sub})
    endforeach()
endfunction()
