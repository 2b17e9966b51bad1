#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the
# project needs to build, test and run. This is the only place that lists
# packages. Works as root, or as a normal user through sudo.
set -euo pipefail

PACKAGES=(
    # toolchain
    build-essential cmake pkg-config clang libclang-rt-14-dev
    # libraries the code links
    libcurl4-openssl-dev libcjson-dev libjsoncpp-dev
    libjpeg62-turbo-dev libturbojpeg0-dev libssl-dev libarchive-dev
    libpugixml-dev libpng-dev libgif-dev uuid-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
    libsamplerate0-dev libsoxr-dev
    # the APNG benchmark's comparator (libavformat/libavcodec)
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
    # reference tools used by tests to make fixtures
    sox libsox-fmt-all sndfile-programs openssl
    # APNG fixtures and the decoder's oracle
    ffmpeg apngasm
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
