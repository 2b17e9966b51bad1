# Tests of the speech half of SpeechRelay. Unit tests link the static build of
# the library (kes_speech), so that they share the clock and the log with it;
# the export test loads the shared library as a program would.
if(TARGET kes_speech)
    kes_gtest(speech_wave_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/WaveReadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WaveMalformedTest.cpp
        LIBS kes_speech)
    kes_gtest(speech_resample_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResampleTest.cpp
        LIBS kes_speech)
    kes_gtest(speech_text_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpeechTextTest.cpp
        LIBS kes_speech)
    kes_gtest(speech_worker_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpeechWorkerTest.cpp
        LIBS kes_speech)
endif()

# The shared library loaded at run time, as the client program does. The test
# program provides the log and the clock to the library, as the host process
# does on the real platform, so the library's copies stay unused.
if(TARGET SpeechRelay)
    if(NOT TARGET PkgConfig::KES_NET_HTTPLIB)
        # The packaged cpp-httplib is a compiled library; its header must be
        # used with the same feature macros it was built with.
        pkg_check_modules(KES_NET_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    endif()
    kes_gtest(speech_exports_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExportsDlopenTest.cpp
        LIBS PkgConfig::KES_NET_HTTPLIB OpenSSL::SSL kes_platform_loglane kes_platform_win32 ${CMAKE_DL_LIBS})
    target_include_directories(speech_exports_test PRIVATE ${PROJECT_SOURCE_DIR}/speech)
    target_compile_definitions(speech_exports_test PRIVATE KES_SPEECHRELAY_PATH="$<TARGET_FILE:SpeechRelay>")
    set_target_properties(speech_exports_test PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(speech_exports_test SpeechRelay)
endif()

# A libFuzzer target of the WAV reader, where the compiler can build one. It
# runs for a bounded time as a test; WaveMalformedTest covers the same ground
# with a fixed corpus everywhere else.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(speech_wav_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/WavReaderFuzz.cpp
        ${PROJECT_SOURCE_DIR}/speech/WavReader.cpp ${PROJECT_SOURCE_DIR}/speech/Utf8ToUnicode.cpp
        ${PROJECT_SOURCE_DIR}/platform/base/src/KesWideText.cpp)
    target_include_directories(speech_wav_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/speech ${PROJECT_SOURCE_DIR}/platform/base/include)
    target_compile_options(speech_wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(speech_wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    add_test(NAME speech_wav_fuzz COMMAND speech_wav_fuzz -max_total_time=15 -seed=1 -rss_limit_mb=1024)
endif()
