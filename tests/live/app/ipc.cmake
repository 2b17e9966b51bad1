# Windows across processes, the visible-window list, log upload and recorder
# control, with the small programs they talk to.
set(KES_IPC_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/fixtures)

kes_gtest(live_app_ipc_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/WindowEnumeratorTest.cpp
    LIBS kes_live_app_ipc kes_platform_win32_testing kes_platform_loglane_testing)
add_dependencies(live_app_ipc_tests kes_bus_peer)

# The stand-in recorder, where the client looks for it beside the test program.
add_executable(kes_fake_recorder ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/FakeRecorder.cpp)
target_link_libraries(kes_fake_recorder PRIVATE kes_platform_win32)
set_target_properties(kes_fake_recorder PROPERTIES
    OUTPUT_NAME obs32
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Record/bin/32bit)

kes_gtest(live_app_record_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/RecordHelperTest.cpp
    LIBS kes_live_app_ipc kes_platform_win32_testing kes_platform_loglane_testing)
add_dependencies(live_app_record_tests kes_fake_recorder kes_bus_peer)

# The stand-in log uploader, where the client looks for it beside the test program.
add_executable(kes_fake_log_carrier ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/FakeLogCarrier.cpp)
target_link_libraries(kes_fake_log_carrier PRIVATE kes_platform_win32)
set_target_properties(kes_fake_log_carrier PROPERTIES
    OUTPUT_NAME LogCarrier
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/LogCarrier)

kes_gtest(live_app_log_upload_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/LogUploadTest.cpp
    LIBS kes_live_app_ipc kes_platform_soui_testing kes_platform_win32_testing kes_platform_loglane_testing)
add_dependencies(live_app_log_upload_tests kes_fake_log_carrier)
