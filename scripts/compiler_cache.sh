# Sourced by the build scripts after they set ROOT: the build tool and the
# compiler cache.
#
# A new build folder is made for Ninja when it is installed (scripts/setup.sh
# installs it): it starts a target's sources while the libraries before it
# still link, and on a machine of two cores a from-scratch sanitizer build
# takes about a fifth less time than with make. A folder configured before
# keeps the generator it was made with; CMAKE_GENERATOR, when set, is kept.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
    export CMAKE_GENERATOR=Ninja
fi

# Builds go through the
# compiler cache (ccache) when it is installed: a second build of the same
# sources, in this checkout or another clone, compiles only what changed.
# It is optional (scripts/setup.sh does not install it: a fresh machine has
# nothing cached); KES_CCACHE=0 turns it off. The launcher is taken when a
# build folder is configured for the first time.
if [ "${KES_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # Paths under the checkout are hashed relative to it, so that clones in
    # other folders share entries.
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
fi
