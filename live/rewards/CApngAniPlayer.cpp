/*
 * Defines the player's constructor and destructor, both defaulted, with nothing to release.
 */
#include "CApngAniPlayer.h"

CApngAniPlayer::CApngAniPlayer() = default;

CApngAniPlayer::~CApngAniPlayer() = default;
