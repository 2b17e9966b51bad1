// The upload service that the composition root owns and hands out: a stateless
// facade over the process-wide upload pool, which lives exactly as long as
// this object.
#pragma once

#include "IUploader.h"

class CLogicUploader : public NSNET::IUploader {
public:
    CLogicUploader();
    ~CLogicUploader() override;
    CLogicUploader(const CLogicUploader&) = delete;
    CLogicUploader& operator=(const CLogicUploader&) = delete;

    int Upload(const char* url, NSNET::IUploadNotify* notify, uint16_t port, const char* path,
               const char* headerText, const char* body, int bodyLength, intptr_t user1, intptr_t user2,
               uint16_t kind, int8_t maxRetries, intptr_t extra, uint8_t allowDuplicates,
               uint8_t isPost) override;
    int CancelAll() override;
};
