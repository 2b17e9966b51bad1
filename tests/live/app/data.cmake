# Tests of the encrypted local data, configuration, paths, environment table,
# system helpers and the registry, folder and opener stand-ins they use.

# A separate program for the process-wide objects: every run is a fresh
# process with its own environment.
add_executable(live_app_data_probe ${CMAKE_CURRENT_SOURCE_DIR}/DataProbe.cpp)
target_link_libraries(live_app_data_probe PRIVATE kes_live_app_data)

kes_gtest(live_app_data_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/LocalDataTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/ConfigIniTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/AppPathsTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/SystemHelperTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/EnvConfigTest.cpp
    LIBS kes_live_app_data kes_platform_loglane_testing OpenSSL::Crypto)
add_dependencies(live_app_data_tests live_app_data_probe)
target_compile_definitions(live_app_data_tests PRIVATE KES_DATA_PROBE="$<TARGET_FILE:live_app_data_probe>")
