# The user-interface application: class registration, real windows, the
# message loop and the resource and control names (with the res folder).
kes_gtest(live_app_ui_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/UiTestSupport.h
        ${CMAKE_CURRENT_SOURCE_DIR}/UiRegistrationTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/UiRealWndTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/ResourceNamesTest.cpp
    LIBS kes_live_app_ui kes_platform_loglane_testing)
