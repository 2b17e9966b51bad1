# The KestrinLive program: its start-up sequence (a library, so that tests can
# call the helpers), the executable, and beside it the resource library and
# the res folder that the start-up loads.
kes_library(kes_live_app_program
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/LiveMain.cpp
    LIBS kes_live_app_control kes_live_app_ui kes_live_app_data kes_live_ui kes_live_browser kes_live_rewards
         kes_platform_soui kes_platform_win32 kes_platform_loglane)
target_link_libraries(kes_live_app INTERFACE kes_live_app_program)

add_library(KesRes SHARED ${CMAKE_CURRENT_SOURCE_DIR}/KesResModule.cpp)
set_target_properties(KesRes PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_executable(KestrinLive ${CMAKE_CURRENT_SOURCE_DIR}/KestrinLiveMain.cpp)
target_link_libraries(KestrinLive PRIVATE kes_live_app_program kes_live_app Threads::Threads)
set_target_properties(KestrinLive PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(KestrinLive KesRes)
# The resource provider looks for "res" beside the program first.
add_custom_command(TARGET KestrinLive POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${PROJECT_SOURCE_DIR}/res ${CMAKE_CURRENT_BINARY_DIR}/res
    VERBATIM)
