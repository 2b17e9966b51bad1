# The live client's start-up: its helpers, and the built KestrinLive run as
# a real process.
kes_gtest(live_app_program_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/LiveMainTest.cpp
    LIBS kes_live_app_program kes_live_app)

kes_gtest(live_app_process_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/KestrinLiveProcessTest.cpp
    LIBS kes_platform_win32 kes_platform_loglane)
target_compile_definitions(live_app_process_tests PRIVATE KES_LIVE_PROGRAM="$<TARGET_FILE:KestrinLive>")
add_dependencies(live_app_process_tests KestrinLive KesRes)

# A crash reporter "FaultDump.dll" that the tests put beside a copy of the
# program.
add_library(kes_test_faultdump SHARED ${CMAKE_CURRENT_SOURCE_DIR}/LiveFaultDumpFixture.cpp)
set_target_properties(kes_test_faultdump PROPERTIES OUTPUT_NAME FaultDump
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/live_fixtures)
add_dependencies(live_app_process_tests kes_test_faultdump)
target_compile_definitions(live_app_process_tests PRIVATE
    KES_TEST_FAULTDUMP="$<TARGET_FILE:kes_test_faultdump>"
    KES_LIVE_RESLIB="$<TARGET_FILE:KesRes>")
