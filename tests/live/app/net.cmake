# Tests of the HTTP requests and the download and upload pools, against a
# loopback server in the test process.
if(NOT TARGET PkgConfig::KES_NET_HTTPLIB)
    # The packaged cpp-httplib is a compiled library; its header must be used
    # with the same feature macros it was built with.
    pkg_check_modules(KES_NET_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
kes_gtest(live_app_net_tests
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/HttpRequestTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/DownloadPoolTest.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/UploadPoolTest.cpp
    LIBS kes_live_app_net PkgConfig::KES_NET_HTTPLIB OpenSSL::SSL OpenSSL::Crypto CURL::libcurl)
