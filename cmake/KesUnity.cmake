# Unity builds (KES_UNITY, on by default): each target compiles its sources
# in batches, one compiler run for several files, so that the common headers
# (the platform stand-ins, GoogleTest) are read once a batch instead of once
# a file; the sanitizer builds take well under half the processor time.
# KES_UNITY=OFF compiles file by file. Names local to a file (anonymous
# namespaces, statics) must be unique within their target: the compiler
# reports a clash.

# kes_unity_exclusions()
#   Keeps out of the batches the sources that include X11's headers: X11
#   defines macros and types of common names (None, Status, Bool, Window)
#   that would meet the other files of a batch. Call it once, after every
#   folder has been added (it uses kes_graph_collect of KesGraphCheck.cmake).
function(kes_unity_exclusions)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    kes_graph_collect(${CMAKE_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        foreach(source ${sources})
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
            if(path MATCHES "\\.(c|cpp)$" AND EXISTS ${path})
                file(STRINGS ${path} x11 REGEX "^#include <(X11/|gdk/gdkx)" LIMIT_COUNT 1)
                if(x11)
                    set_property(SOURCE ${path} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()
