#include "NewBlocksObeserver.h"

#include "ExcitationCommandId.h"

void NewBlocksObeserver::NotifyReportExcitingScore(ExcitingScoreResult result) {
    // The role logic copies the record during the call.
    ExcitingScoreResult local = result;
    SendExcitationNotice(EXCITATION_BLOCKS_AWARDED, GetExcitationOwnUid(),
                         reinterpret_cast<intptr_t>(&local));
}
