#include "CLogicUploader.h"

#include "CUpLoader.h"

CLogicUploader::CLogicUploader() {
    NSNET::CUpLoader::CreateInstance();
}

CLogicUploader::~CLogicUploader() {
    NSNET::CUpLoader::DestroyInstance();
}

int CLogicUploader::Upload(const char* url, NSNET::IUploadNotify* notify, uint16_t port, const char* path,
                           const char* headerText, const char* body, int bodyLength, intptr_t user1,
                           intptr_t user2, uint16_t kind, int8_t maxRetries, intptr_t extra,
                           uint8_t allowDuplicates, uint8_t isPost) {
    if (NSNET::CUpLoader* pool = NSNET::CUpLoader::GetInstance()) {
        return pool->Upload(url, notify, port, path, headerText, body, bodyLength, user1, user2, kind,
                            maxRetries, extra, allowDuplicates, isPost);
    }
    return 0;
}

int CLogicUploader::CancelAll() {
    if (NSNET::CUpLoader* pool = NSNET::CUpLoader::GetInstance()) {
        pool->CancelAll();
    }
    return 0;
}
