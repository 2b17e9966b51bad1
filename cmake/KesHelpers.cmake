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

# kes_gtest(<name> SOURCES ... [TESTS <library>] [LIBS ...])
#   A GoogleTest executable; its tests are listed for ctest when ctest runs.
#   TESTS names the one library the executable tests: it is linked, and its
#   private folders are visible to the tests as well as its face.
function(kes_gtest name)
    cmake_parse_arguments(ARG "" "TESTS;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_TESTS)
        target_link_libraries(${name} PRIVATE ${ARG_TESTS})
        target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${ARG_TESTS},INCLUDE_DIRECTORIES>)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_definitions(${name} PRIVATE
        KES_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KES_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # Each test gets a private cross-process window bus, so tests running in
    # parallel never find each other's windows. The label is the executable's
    # name, so that a build of some executables only (the ThreadSanitizer
    # run) can run just their tests: ctest -L.
    # RESOURCE_LOCK makes the executable's tests run one at a time (other
    # suites still run beside them), for tests that meet per-user state such
    # as processes looked up by name.
    set(lock)
    if(ARG_RESOURCE_LOCK)
        set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT KES_WIN32_BUS_PRIVATE=1 LABELS ${name} ${lock})
endfunction()
