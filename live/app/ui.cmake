# The user-interface application: the live client's window and skin classes,
# its real windows, its message loop and its resource and control names.
kes_library(kes_live_app_ui
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/RegisterLiveUiClasses.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/CSouiRealWndHandler.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/SMsgLoopCef.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/SMsgLoopFactory.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/UiResNames.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/NamedXmlID.cpp
    LIBS kes_platform_soui kes_live_browser kes_live_ui kes_live_plugins kes_live_rewards)
target_link_libraries(kes_live_app INTERFACE kes_live_app_ui)
