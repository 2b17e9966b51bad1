# The visible-window list, log upload and recorder control: the parts of the
# live client that deal with other programs' windows and processes.
kes_library(kes_live_app_ipc
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/SafeFileName.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CRecordHelper.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CWindowEnumerator.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CLogUpLoadLauncher.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CLogUpLoadDlg.cpp
    LIBS kes_live_app_base kes_live_app_proc kes_platform_soui kes_platform_win32 kes_platform_loglane)
target_link_libraries(kes_live_app INTERFACE kes_live_app_ipc)
