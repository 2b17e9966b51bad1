# File, folder and process helpers.
kes_library(kes_live_app_proc
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/FileHelper.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/ProcessHelper.cpp
    LIBS kes_platform_win32)
target_link_libraries(kes_live_app INTERFACE kes_live_app_proc)
