// The role logic and the own uid as the video windows reach them: through the
// composition root, null and 0 before it exists.
#pragma once

class CUILogic;

namespace KESTRIN {

CUILogic* VideoUILogic();
int VideoOwnUid();

}  // namespace KESTRIN
