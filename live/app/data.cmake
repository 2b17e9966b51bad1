# Encrypted local data, client configuration, paths, environment table and
# system helpers.
kes_library(kes_live_app_data
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/AES.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CAppSettings.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CLocalData.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CConfigIni.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CAppPaths.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/EnvConfig.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/LiveGlobals.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CUILanguage.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/SystemHelper.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CDefaultBrowser.cpp
    LIBS kes_live_app_base kes_live_browser kes_platform_soui kes_platform_win32 kes_platform_loglane kes::cjson
         OpenSSL::Crypto)
target_link_libraries(kes_live_app INTERFACE kes_live_app_data)
