# Tests of the cloud half of SpeechRelay: speech request, JPEG writing, both
# face providers and the face worker, against loopback servers.
if(TARGET kes_speech)
    if(NOT TARGET PkgConfig::KES_NET_HTTPLIB)
        # The packaged cpp-httplib is a compiled library; its header must be
        # used with the same feature macros it was built with.
        pkg_check_modules(KES_NET_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    endif()
    set(KES_SPEECH_CLOUD_TEST_LIBS kes_speech PkgConfig::KES_NET_HTTPLIB OpenSSL::SSL kes::turbojpeg kes::jsoncpp OpenSSL::Crypto
        kes_platform_loglane_testing)
    foreach(test AsrRequestTest FaceJpegTest FaceAliTest FaceBaiduTest FaceWorkerTest)
        if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
            kes_gtest(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp LIBS ${KES_SPEECH_CLOUD_TEST_LIBS})
            target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
        endif()
    endforeach()
endif()
