kes_gtest(live_app_session_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/CmdLineArgsTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/DataCenterTest.cpp
    LIBS kes_live_app_session OpenSSL::Crypto)
