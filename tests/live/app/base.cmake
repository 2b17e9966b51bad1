# Text, hash and identifier helpers, INI access and one-shot timers.
kes_gtest(live_app_base_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/StringHelperTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/MD5Test.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/IniHelperTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/AbstractTimerTest.cpp
    LIBS kes_live_app_base kes_platform_loglane_testing)
