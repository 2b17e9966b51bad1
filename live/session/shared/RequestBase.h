// The base of the REST client: the URL encoding of request values and the
// common query of client facts that ends every request's parameters. It
// listens on both transfer pools' notification interfaces.
#pragma once

#include <string>

#include "CDataBase.h"
#include "IDownloadNotify.h"
#include "IUploadNotify.h"

class RequestBase : public NSNET::IDownloadNotify, public NSNET::IUploadNotify {
public:
    // Letters, digits and "-_.~!=()" stay; white space becomes "+"; every
    // other byte "%XX" (upper-case hex). A null text encodes to "".
    static std::string UrlEncode(const char* utf8);
    static std::string UrlEncodeString(const std::string& text);
    // Converted to UTF-8 first.
    static std::string UrlEncodeW(const wchar_t* text);

    // "role=%d&clientType=1&clientVersion=%s&platform=1&macAddr=%s&OSbit=%s&OSName=%s"
    // with the four facts URL-encoded.
    static std::string BuildCommonQuery(int role, const wchar_t* clientVersion, const wchar_t* macAddr,
                                        const wchar_t* osBit, const wchar_t* osName);
    // The facts read from `data`; "" without a data record.
    static std::string MakeCommonQuery(const CDataBase* data, int role);
};
