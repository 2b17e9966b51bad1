#include "CLogicDownloader.h"

#include "CDownLoader.h"

CLogicDownloader::CLogicDownloader() {
    NSNET::CDownLoader::CreateInstance();
}

CLogicDownloader::~CLogicDownloader() {
    NSNET::CDownLoader::DestroyInstance();
}

int CLogicDownloader::DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                                 NSNET::IDownloadNotify* notify, intptr_t user1, intptr_t user2,
                                 uint16_t kind, int8_t maxRetries) {
    if (NSNET::CDownLoader* pool = NSNET::CDownLoader::GetInstance()) {
        pool->DownloadEx(url, filePath, headerLine, notify, user1, user2, kind, maxRetries);
    }
    return 0;
}

int CLogicDownloader::Download(const wchar_t* url, const wchar_t* filePath, NSNET::IDownloadNotify* notify,
                               intptr_t user1, intptr_t user2, uint16_t kind, int8_t maxRetries) {
    if (NSNET::CDownLoader* pool = NSNET::CDownLoader::GetInstance()) {
        pool->Download(url, filePath, notify, user1, user2, kind, maxRetries);
    }
    return 0;
}

int CLogicDownloader::CancelAll() {
    if (NSNET::CDownLoader* pool = NSNET::CDownLoader::GetInstance()) {
        pool->CancelAll();
    }
    return 0;
}

int CLogicDownloader::Cancel(const wchar_t* url) {
    if (NSNET::CDownLoader* pool = NSNET::CDownLoader::GetInstance()) {
        return pool->Cancel(url);
    }
    return 0;
}
