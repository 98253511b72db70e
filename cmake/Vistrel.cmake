# Helpers shared by the subsystem folders.
#
# vistrel_library(NAME DEPS ...) builds the static library NAME from every
# .cpp below the calling folder except main.cpp and those in tests/ (and in
# any folder named in EXCLUDE). The folder's parent is the include root, so headers are
# included as "engine/PlayList.h".
function(vistrel_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/tests/")
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    # Excluded folders are matched below the calling folder only, so that a
    # checkout path holding the same name excludes nothing.
    set(kept)
    foreach(src ${sources})
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        set(drop FALSE)
        foreach(ex ${ARG_EXCLUDE})
            if(rel MATCHES "(^|/)${ex}/")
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
    else()
        # Headers only so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# vistrel_tests(NAME DEPS ...) builds one GoogleTest program NAME from every
# .cpp in the calling folder's tests/, and in the tests/ of its sub-folders,
# and registers its cases with CTest.
# The shared test main (an offscreen QApplication, a temporary program folder
# when none is set) comes from the vistrel_testmain library.
function(vistrel_tests name)
    if(NOT VISTREL_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources INCLUDE REGEX "/tests/")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} vistrel_testmain GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        VISTREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
        VISTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Case names come from the suites' name generators; the printed parameter
    # values stay out of them (they can be raw bytes, different every run).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
