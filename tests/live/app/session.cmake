kes_gtest(live_app_session_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/CmdLineArgsTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/DataCenterTest.cpp
    LIBS kes_live_app_session OpenSSL::Crypto)

# The composition root made from a command line, with every subsystem's
# objects it owns.
kes_gtest(live_app_control_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/ControlCenterTest.cpp
    LIBS kes_live_app_control kes_live_app kes_platform_loglane_testing)
