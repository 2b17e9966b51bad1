# Windows across processes, the visible-window list, log upload and recorder
# control, with the small programs they talk to.
set(KES_IPC_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/fixtures)

add_executable(kes_bus_peer ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/BusPeer.cpp)
target_link_libraries(kes_bus_peer PRIVATE kes_platform_win32)
set_target_properties(kes_bus_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KES_IPC_FIXTURES})

kes_gtest(live_app_ipc_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/CrossProcessTest.cpp
        ${PROJECT_SOURCE_DIR}/tests/platform/win32/WindowThread.cpp
    LIBS kes_platform_win32 kes_platform_loglane)
target_include_directories(live_app_ipc_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/win32)
add_dependencies(live_app_ipc_tests kes_bus_peer)
