# File, folder and process helpers, and the process, file and mutex
# functions of the Win32 stand-in that they stand on.

# The child program that the process tests start under Windows names.
add_executable(kes_process_child ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/ProcessChild.cpp)
target_link_libraries(kes_process_child PRIVATE kes_live_app_proc kes_platform_win32)

set(KES_WIN32_PROCESS_TESTS ${PROJECT_SOURCE_DIR}/tests/platform/win32/process)
kes_gtest(live_app_proc_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/FileHelperTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/ProcessHelperTest.cpp
        ${KES_WIN32_PROCESS_TESTS}/ProcessApiTest.cpp
        ${KES_WIN32_PROCESS_TESTS}/FileApiTest.cpp
        ${KES_WIN32_PROCESS_TESTS}/NamedMutexTest.cpp
    LIBS kes_live_app_proc kes_platform_win32)
target_include_directories(live_app_proc_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(live_app_proc_tests PRIVATE KES_PROCESS_CHILD="$<TARGET_FILE:kes_process_child>")
add_dependencies(live_app_proc_tests kes_process_child)
