# Text, hash and identifier helpers, INI access and one-shot timers.
kes_library(kes_live_app_base
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/StringHelper.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/MD5.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CIniHelper.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CAbstractTimer.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/PlayBellTimer.cpp
    LIBS kes_platform_win32 kes_platform_loglane kes_live_rtc)
target_link_libraries(kes_live_app INTERFACE kes_live_app_base)
