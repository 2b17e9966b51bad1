# Sourced by the build scripts after they set ROOT. Builds go through the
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
