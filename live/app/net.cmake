# HTTP requests over libcurl and the download and upload pools.
kes_library(kes_live_app_net
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/HttpRequest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CDownLoader.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CLogicDownloader.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CUpLoader.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CLogicUploader.cpp
    LIBS kes_live_app_base kes_platform_win32 kes_platform_loglane CURL::libcurl)
target_link_libraries(kes_live_app INTERFACE kes_live_app_net)
