# Most of a sanitized compile goes into the Qt and standard library code that every file instantiates again; a
# target's sources compiled in batches of this many do that once per batch. 0 compiles every file on its own.
set(FERRYWING_BATCH_SIZE 8 CACHE STRING "Sources of a target compiled together in one unit")

# Compiles the target's own sources through batch files. CMake's unity build would include them by absolute path,
# so a clone in another folder would miss ccache; these include them relative to the checkout. A source stays on its
# own when it includes its own moc output (AUTOMOC skips sources marked as headers) or is marked
# SKIP_UNITY_BUILD_INCLUSION (its file-scope names clash with another source's). With FOLDERS_APART, the sources of
# different sub-folders of the target's folder never share a batch: a folder compiles the same whatever its
# neighbours hold (connectors/: a service added beside the others).
function(fw_compile_in_batches target)
    cmake_parse_arguments(ARG "FOLDERS_APART" "" "" ${ARGN})
    if(FERRYWING_BATCH_SIZE LESS 2)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(groups "")
    foreach(source IN LISTS sources)
        file(STRINGS ${source} moc_includes REGEX "^#include \".*\\.moc\"")
        get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
        if(NOT moc_includes AND NOT alone)
            set(group all)
            if(ARG_FOLDERS_APART)
                file(RELATIVE_PATH below ${CMAKE_CURRENT_SOURCE_DIR} ${source})
                get_filename_component(folder "${below}" DIRECTORY)
                string(REGEX REPLACE "/.*" "" group "${folder}")
                string(MAKE_C_IDENTIFIER "folder_${group}" group)
            endif()
            list(APPEND groups ${group})
            list(APPEND batched_${group} ${source})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES groups)
    set(index 0)
    foreach(group IN LISTS groups)
        fw_write_batches(${target} batched_${group} index)
    endforeach()
endfunction()

# Writes the sources in the list variable SOURCES_VARIABLE into batch files of the target, numbered on from the
# variable INDEX_VARIABLE. A list of one source stays a source of its own.
macro(fw_write_batches target sources_variable index_variable)
    list(LENGTH ${sources_variable} count)
    if(count GREATER 1)
        set_source_files_properties(${${sources_variable}} PROPERTIES HEADER_FILE_ONLY ON)
        set(first 0)
        while(first LESS count)
            list(SUBLIST ${sources_variable} ${first} ${FERRYWING_BATCH_SIZE} batch)
            set(content "")
            foreach(source IN LISTS batch)
                file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
                string(APPEND content "#include \"${relative}\"\n")
            endforeach()
            # Written only when the content changed, so ninja recompiles no other batch.
            set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch-${${index_variable}}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
            target_sources(${target} PRIVATE ${file})
            math(EXPR first "${first} + ${FERRYWING_BATCH_SIZE}")
            math(EXPR ${index_variable} "${${index_variable}} + 1")
        endwhile()
    endif()
endmacro()

# Gives only the named sources (relative to the current folder) definitions that name paths in the build folder,
# such as the tests' output folder or a program they start. A clone in another folder misses ccache for every
# source compiled with such a path, so keep them to a file or two (the tests take theirs from
# tests/support/BuildTree.cpp); these sources compile on their own. Call before the target is made.
#   fw_path_definitions(SOURCES BuildTree.cpp DEFINITIONS FW_TEST_OUTPUT_ROOT="${CMAKE_BINARY_DIR}/test-output")
function(fw_path_definitions)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
    set_source_files_properties(${ARG_SOURCES} PROPERTIES
        COMPILE_DEFINITIONS "${ARG_DEFINITIONS}" SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Links only the libraries the program's own code reaches: the sections of the subsystem libraries it never calls are
# dropped, and with them the shared libraries only they need (see fw_platform's per-function sections). For the
# programs a user starts for one task, so that they do not map the tray program's libraries first.
function(fw_link_used_only target)
    target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--as-needed)
endfunction()

# One library per subsystem folder: every source below the folder belongs to it.
function(fw_library name)
    cmake_parse_arguments(ARG "FOLDERS_APART" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
        ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
        if(ARG_FOLDERS_APART)
            fw_compile_in_batches(${name} FOLDERS_APART)
        else()
            fw_compile_in_batches(${name})
        endif()
    else()
        # A subsystem not built yet still links, so the targets after it keep their shape.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# The sources of a suite: those in FOLDERS (below the current folder; the current folder itself when none are given)
# and in their sub-folders, except a sub-folder that is another suite's: one with a CMakeLists.txt of its own, or one
# that a suite declared before in the same CMakeLists.txt took through its FOLDERS.
function(fw_test_sources out)
    set(folders "")
    foreach(folder IN LISTS ARGN)
        get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND folders ${folder})
    endforeach()
    if(NOT folders)
        set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    get_directory_property(taken FW_TEST_FOLDERS_TAKEN)
    set(sources "")
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        foreach(source IN LISTS found)
            get_filename_component(below ${source} DIRECTORY)
            set(own ON)
            while(own AND NOT below STREQUAL folder)
                if(EXISTS ${below}/CMakeLists.txt OR below IN_LIST taken)
                    set(own OFF)
                endif()
                get_filename_component(below ${below} DIRECTORY)
            endwhile()
            if(own)
                list(APPEND sources ${source})
            endif()
        endforeach()
    endforeach()
    if(ARGN)
        set_property(DIRECTORY APPEND PROPERTY FW_TEST_FOLDERS_TAKEN ${folders})
    endif()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder (see fw_test_sources), run through CTest. It ends with 77 when a test was
# skipped for want of a peer of ./test.sh (tests/support/TestPeers.h), which CTest reports as skipped.
# ASAN_OPTIONS adds options for this suite's run under the sanitizers to the ones the run was given; OWN_NETWORK runs
# it as fw_program_test runs its command, for a suite that starts the real program. APART takes pairs of a name and a
# GoogleTest filter: the cases it matches run as the CTest test NAME_<name> of their own, side by side with the rest,
# so that each time limit measures a part that takes minutes on its own.
function(fw_test name)
    cmake_parse_arguments(ARG "OWN_NETWORK" "ASAN_OPTIONS" "LIBS;LABELS;FOLDERS;APART" ${ARGN})
    fw_test_sources(sources ${ARG_FOLDERS})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE fw_test_support ${ARG_LIBS})
    fw_compile_in_batches(${name})
    set(command ${name})
    if(ARG_OWN_NETWORK)
        set(command ${FW_OWN_NETWORK} $<TARGET_FILE:${name}>)
    endif()
    set(tests ${name})
    set(rest "")
    while(ARG_APART)
        list(POP_FRONT ARG_APART part filter)
        add_test(NAME ${name}_${part} COMMAND ${command} --gtest_filter=${filter})
        list(APPEND tests ${name}_${part})
        string(APPEND rest ":${filter}")
    endwhile()
    if(rest)
        string(SUBSTRING "${rest}" 1 -1 rest)
        add_test(NAME ${name} COMMAND ${command} --gtest_filter=-${rest})
    else()
        add_test(NAME ${name} COMMAND ${command})
    endif()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 600 LABELS "${ARG_LABELS}" SKIP_RETURN_CODE 77
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FERRYWING_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_ASAN_OPTIONS)
        set_tests_properties(${tests} PROPERTIES
            ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::${ARG_ASAN_OPTIONS}")
    endif()
endfunction()

# A suite that starts the real program, run in a network namespace of its own (tests/share/in-private-network.sh):
# the endpoint's fixed port is its own there and the test peers are bridged in, so such suites run side by side.
# It ends with 77 when something it needs is missing. Its limit is there to end a hang: beside three times the cores
# in other work such suites take two to three times as long, so the limit is 600 s unless TIMEOUT gives another.
set(FW_OWN_NETWORK sh ${PROJECT_SOURCE_DIR}/tests/share/in-private-network.sh)
function(fw_program_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    add_test(NAME ${name} COMMAND ${FW_OWN_NETWORK} ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} SKIP_RETURN_CODE 77 LABELS "end-to-end")
endfunction()
