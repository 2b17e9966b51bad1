// The download service that the composition root owns and hands out: a stateless
// facade over the process-wide download pool, which lives exactly as long
// as this object.
#pragma once

#include "IDownloader.h"

class CLogicDownloader : public NSNET::IDownloader {
public:
    CLogicDownloader();
    ~CLogicDownloader() override;
    CLogicDownloader(const CLogicDownloader&) = delete;
    CLogicDownloader& operator=(const CLogicDownloader&) = delete;

    int DownloadEx(const wchar_t* url, const wchar_t* filePath, const char* headerLine,
                   NSNET::IDownloadNotify* notify, intptr_t user1, intptr_t user2, uint16_t kind,
                   int8_t maxRetries) override;
    int Download(const wchar_t* url, const wchar_t* filePath, NSNET::IDownloadNotify* notify, intptr_t user1,
                 intptr_t user2, uint16_t kind, int8_t maxRetries) override;
    int CancelAll() override;
    int Cancel(const wchar_t* url) override;
};
