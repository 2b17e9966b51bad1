/*
 * Forwards the query to KesWin32::LastAnimation, with a local record standing in when the caller
 * passes null.
 */
#include "AnimateWindowProbe.h"

#include "MouseHooks.h"

bool KesLastAnimation(HWND window, KesAnimation* animation) {
    KesAnimation local;
    KesAnimation* out = animation != nullptr ? animation : &local;
    return KesWin32::LastAnimation(window, &out->time, &out->flags, &out->count);
}
