# kes_library(<name> [SOURCES ...] [LIBS ...])
#   A static library of the .cpp files of the current folder (or SOURCES),
#   whose folder is its public include folder.
function(kes_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
endfunction()

# kes_gtest(<name> SOURCES ... [LIBS ...])
#   A GoogleTest executable; its tests are listed for ctest when ctest runs.
function(kes_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    target_compile_definitions(${name} PRIVATE
        KES_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        KES_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # Each test gets a private cross-process window bus, so tests running in
    # parallel never find each other's windows. The label is the executable's
    # name, so that a build of some executables only (the ThreadSanitizer
    # run) can run just their tests: ctest -L.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300 ENVIRONMENT KES_WIN32_BUS_PRIVATE=1 LABELS ${name})
endfunction()
