#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the
# project needs to build, test and run. This is the only place that lists
# packages. Works as root, or as a normal user through sudo.
set -euo pipefail

# Installed without recommended packages, so every package the build, the
# tests and the run command use is listed here, also those that a full Debian
# brings anyway.
PACKAGES=(
    # toolchain (clang and its runtime only for the fuzz target; LLVM's
    # linker links the large test programs several times faster; Ninja
    # builds them, see compiler_cache.sh)
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libtsan2 lld
    # libraries the code links
    libcurl4-openssl-dev libcjson-dev libjsoncpp-dev
    libjpeg62-turbo-dev libturbojpeg0-dev libssl-dev libarchive-dev
    libpugixml-dev libpng-dev libgif-dev uuid-dev
    # the system CA bundle: with certificate checks on, every https request
    # of the programs fails without it
    ca-certificates
    # the opener of URLs and files that the run command's programs call
    xdg-utils
    # the browser stand-in: WebKitGTK on an X display (xvfb-run needs xauth)
    libwebkit2gtk-4.1-dev xvfb xauth
    # drawn windows: GTK 3 windows painted with cairo and Pango, a font that
    # covers Chinese, and real input through the X server in the tests (XTest)
    libgtk-3-dev libcairo2-dev libpango1.0-dev fonts-wqy-microhei libxtst-dev
    # the sample run's screen size on a display of the user's (xdpyinfo)
    x11-utils
    # the languages the runs and tests give the programs (LOCALES below)
    locales
    # the media and signalling stand-ins meet through a local MQTT broker
    mosquitto libmosquitto-dev
    # the rule check (scripts/check.sh) and the benchmarks' figures
    # (scripts/bench_figures.py)
    git clang-format python3
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
    libsamplerate0-dev libsoxr-dev
    # reference tools used by tests to make and check fixtures (archives:
    # Python's zipfile and lzma, p7zip's 7z for 7z and encrypted zips)
    sox libsox-fmt-all sndfile-programs python3 p7zip-full
    # the APNG benchmark's comparator (libavformat/libavcodec)
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
    # APNG fixtures and the decoder's oracle
    ffmpeg apngasm
)

# The languages the programs run under: student 1 of the day is Chinese
# (zh_CN.UTF-8); C.UTF-8 comes with the C library.
LOCALES=(zh_CN.UTF-8)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

# Generates the languages that the C library does not have yet (GTK warns
# "Locale not supported by C library" and falls back to C without them).
generate_locales() {
    local name wanted=()
    for name in "${LOCALES[@]}"; do
        # locale -a names them without the dash and in lower case: zh_CN.utf8.
        local listed="${name%%.*}.$(echo "${name#*.}" | tr -d '-' | tr '[:upper:]' '[:lower:]')"
        if ! locale -a 2>/dev/null | grep -qx "$listed"; then
            wanted+=("$name")
        fi
    done
    [ ${#wanted[@]} -gt 0 ] || return 0
    echo "setup: generating the locales ${wanted[*]}"
    for name in "${wanted[@]}"; do
        if ! grep -qx "$name UTF-8" /etc/locale.gen 2>/dev/null; then
            echo "$name UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        fi
    done
    $SUDO locale-gen >/dev/null
}

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
generate_locales
