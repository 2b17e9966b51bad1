# kes_library(<name> [SOURCES ...] [PUBLIC_DIR <dir>] [LIBS ...] [PRIVATE_LIBS ...]
#             [PROGRAM_ROOT])
#   A static library of the .cpp files of the current folder (or SOURCES).
#   PUBLIC_DIR names the library's face: the one folder (relative to the
#   current one) whose headers its users include. The current folder, where
#   the internals live, is then private. Without PUBLIC_DIR the current
#   folder is the face. LIBS are part of the face (their headers show in
#   ours); PRIVATE_LIBS are used inside only. PROGRAM_ROOT marks a program's
#   root, the one library that links the subsystems together: no shared/
#   library may depend on it (see KesGraphCheck.cmake).
function(kes_library name)
    cmake_parse_arguments(ARG "PROGRAM_ROOT" "PUBLIC_DIR" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    if(ARG_PUBLIC_DIR)
        get_filename_component(face ${ARG_PUBLIC_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        target_include_directories(${name} PUBLIC ${face} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    else()
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
    if(ARG_PRIVATE_LIBS)
        target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
    endif()
    if(ARG_PROGRAM_ROOT)
        set_target_properties(${name} PROPERTIES KES_PROGRAM_ROOT ON)
    endif()
endfunction()

# kes_declarations(<name> <dir> [LIBS ...])
#   A header-only target of declarations: the headers of <dir> (relative to
#   the current folder), and the targets whose headers they include. Code
#   that must reach a program's composition root links this, never the
#   root's library; the program's root links the implementations together.
function(kes_declarations name dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    get_filename_component(face ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${face})
    if(ARG_LIBS)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# kes_gtest(<name> SOURCES ... [TESTS <library>] [LIBS ...] [RESOURCE_LOCK <lock>]
#           [THREADED] [TIMING] [TIMING_TESTS <pattern> ...] [DRAWN])
#   A GoogleTest executable; its tests are listed for ctest when ctest runs.
#   TESTS names the one library the executable tests: it is linked, and its
#   private folders are visible to the tests as well as its face.
#   The other options are those of kes_gtest_discover.
function(kes_gtest name)
    cmake_parse_arguments(ARG "THREADED;TIMING;DRAWN" "TESTS;RESOURCE_LOCK" "SOURCES;LIBS;TIMING_TESTS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_TESTS)
        target_link_libraries(${name} PRIVATE ${ARG_TESTS})
        target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${ARG_TESTS},INCLUDE_DIRECTORIES>)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_definitions(${name} PRIVATE
        KES_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KES_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(options)
    foreach(flag THREADED TIMING DRAWN)
        if(ARG_${flag})
            list(APPEND options ${flag})
        endif()
    endforeach()
    if(ARG_RESOURCE_LOCK)
        list(APPEND options RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_TIMING_TESTS)
        list(APPEND options TIMING_TESTS ${ARG_TIMING_TESTS})
    endif()
    kes_gtest_discover(${name} ${options})
endfunction()

# kes_gtest_discover(<name> [RESOURCE_LOCK <lock>] [THREADED] [TIMING]
#                    [TIMING_TESTS <pattern> ...] [DRAWN])
#   Lists the tests of the GoogleTest executable <name> for ctest when ctest
#   runs. Each test gets a private cross-process window bus, so tests running
#   in parallel never find each other's windows.
#   Labels: every test carries the executable's name, so that one suite runs
#   alone (ctest -L <name>, scripts/test.sh <name>).
#   THREADED adds "tsan": the executable tests threaded code, and the
#   ThreadSanitizer run (scripts/test_tsan.sh) builds it and runs its tests.
#   TIMING adds "timing" to all of its tests, TIMING_TESTS only to the tests
#   matching the GoogleTest patterns given (Suite.Test, "*" allowed). Those
#   tests measure a real delay against a bound, which a loaded machine can
#   exceed; they are the only tests the scripts run again when they fail.
#   RESOURCE_LOCK makes the executable's tests run one at a time (other
#   suites still run beside them), for tests that meet per-user state such
#   as processes looked up by name.
#   Tests run headless (KES_HEADLESS=1: no window is shown, nothing is drawn
#   even where a display is set) unless DRAWN says that the executable looks
#   at the pixels of real windows on a display of its own.
function(kes_gtest_discover name)
    cmake_parse_arguments(ARG "THREADED;TIMING;DRAWN" "RESOURCE_LOCK" "TIMING_TESTS" ${ARGN})
    set(labels ${name})
    if(ARG_THREADED)
        list(APPEND labels tsan)
        set_property(GLOBAL APPEND PROPERTY KES_TSAN_TARGETS ${name})
    endif()
    set(timing_labels ${labels} timing)
    if(ARG_TIMING)
        set(labels ${timing_labels})
    endif()
    set(properties TIMEOUT 300 ENVIRONMENT KES_WIN32_BUS_PRIVATE=1)
    if(NOT ARG_DRAWN)
        list(APPEND properties ENVIRONMENT_MODIFICATION KES_HEADLESS=set:1)
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    # The listing passes each test's properties on as single words, so the
    # list of labels is set by a script of our own, which ctest reads after
    # the listing's, from the names the listing left in its variable.
    set(label_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    if(ARG_TIMING_TESTS AND NOT ARG_TIMING)
        # Two listings of the one executable: the timing tests, and the rest.
        string(REPLACE ";" ":" patterns "${ARG_TIMING_TESTS}")
        gtest_discover_tests(${name} ${common} TEST_FILTER "${patterns}" TEST_LIST ${name}_TIMING_TESTS)
        gtest_discover_tests(${name} ${common} TEST_FILTER "-${patterns}" TEST_LIST ${name}_OTHER_TESTS)
        _kes_label_script(timing_script ${name}_TIMING_TESTS "${timing_labels}")
        _kes_label_script(other_script ${name}_OTHER_TESTS "${labels}")
        file(WRITE "${label_file}" "${timing_script}${other_script}")
    else()
        gtest_discover_tests(${name} ${common} TEST_LIST ${name}_TESTS)
        _kes_label_script(script ${name}_TESTS "${labels}")
        file(WRITE "${label_file}" "${script}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_file}")
endfunction()

function(_kes_label_script out list labels)
    set(${out}
        "if(DEFINED ${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels}\")\nendif()\n"
        PARENT_SCOPE)
endfunction()
