/*
 * Defines the window's constructor and destructor, both defaulted, with no state.
 */
#include "CBlocksAnimationWnd.h"

CBlocksAnimationWnd::CBlocksAnimationWnd() = default;

CBlocksAnimationWnd::~CBlocksAnimationWnd() = default;
