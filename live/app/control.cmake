# The composition root of the live client: it owns the session's service
# objects of every subsystem, so it links them all.
kes_library(kes_live_app_control
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/SControlCenter.cpp
    LIBS kes_live_app_session kes_live_app_net kes_live_app_data kes_live_session kes_live_rtc kes_live_plugins
         $<TARGET_NAME_IF_EXISTS:kes_live_app_ipc>
         kes_platform_loglane)
target_link_libraries(kes_live_app INTERFACE kes_live_app_control)
