/*
 * Defines the window's constructor and destructor, both defaulted, with no state.
 */
#include "CPlayAnimationWnd.h"

CPlayAnimationWnd::CPlayAnimationWnd() = default;

CPlayAnimationWnd::~CPlayAnimationWnd() = default;
