# Run by CTest: building the program target alone (as scripts/run does)
# must also make what the program needs at run time: the title presets, the
# transition plug-ins with their pictures, the quick effect presets, the
# default skin with the palette's colour table, and the disc library. Ninja lists the commands a target needs; each
# generator must be among those of the program.
#
# cmake -DBUILD_DIR=<build tree> -DPROGRAM=<program file> -DNINJA=<ninja> -P CheckProgramInputs.cmake
file(RELATIVE_PATH target ${BUILD_DIR} ${PROGRAM})
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t commands ${target}
    OUTPUT_VARIABLE commands ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ninja could not list the commands of ${target}: ${errors}")
endif()
set(missing)
foreach(generator vistrel_generate_titles vistrel_generate_transitions vistrel_generate_skin
        vistrel_generate_fx_presets)
    string(FIND "${commands}" "${generator}" at)
    if(at EQUAL -1)
        list(APPEND missing ${generator})
    endif()
endforeach()
# The disc library, which the program loads by name from its own folder.
string(FIND "${commands}" "libvistrel-disc.so" at)
if(at EQUAL -1)
    list(APPEND missing libvistrel-disc.so)
endif()
if(missing)
    message(FATAL_ERROR "building ${target} alone does not run: ${missing}")
endif()
message(STATUS "building ${target} makes the titles, the transitions, the quick presets and the skin")
