# Session data and the command line of the lesson.
kes_library(kes_live_app_session
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/CCmdLineArgs.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CAgoraUser.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CDataCenter.cpp
    LIBS kes_live_app_base kes_live_plugins kes_platform_soui kes_platform_win32 kes_platform_loglane)
target_link_libraries(kes_live_app INTERFACE kes_live_app_session)
