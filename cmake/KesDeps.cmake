# Imported targets for the project's dependencies, all from Debian's packages
# (scripts/setup.sh installs them). Use these names in target_link_libraries.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(KES_CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(KES_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(KES_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KES_JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(KES_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(KES_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(KES_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(KES_UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(KES_SAMPLERATE IMPORTED_TARGET samplerate)
pkg_check_modules(KES_SOXR IMPORTED_TARGET soxr)
find_library(KES_GIF_LIB gif REQUIRED)
find_path(KES_HTTPLIB_INCLUDE httplib.h REQUIRED)
find_package(benchmark QUIET)

add_library(kes::cjson ALIAS PkgConfig::KES_CJSON)
add_library(kes::jsoncpp ALIAS PkgConfig::KES_JSONCPP)
add_library(kes::turbojpeg ALIAS PkgConfig::KES_TURBOJPEG)
add_library(kes::jpeg ALIAS PkgConfig::KES_JPEG)
add_library(kes::archive ALIAS PkgConfig::KES_ARCHIVE)
add_library(kes::pugixml ALIAS PkgConfig::KES_PUGIXML)
add_library(kes::png ALIAS PkgConfig::KES_PNG)
add_library(kes::uuid ALIAS PkgConfig::KES_UUID)
add_library(kes_gif INTERFACE)
target_link_libraries(kes_gif INTERFACE ${KES_GIF_LIB})
add_library(kes::gif ALIAS kes_gif)

# cpp-httplib: Debian ships it as a compiled library; its pkg-config flags
# carry the feature macros it was built with. Tests use it for loopback
# servers (with TLS).
pkg_check_modules(KES_NET_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(kes_httplib INTERFACE)
target_link_libraries(kes_httplib INTERFACE PkgConfig::KES_NET_HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
add_library(kes::httplib ALIAS kes_httplib)
