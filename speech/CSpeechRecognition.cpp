#include "CSpeechRecognition.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <json/json.h>

#include "CSpeechRecognitionByAli.h"
#include "KesClock.h"
#include "KesFile.h"
#include "Loglane.h"
#include "Resampler.h"
#include "SpeechJson.h"
#include "Utf8ToUnicode.h"

namespace {

// "data"."CurrentConfing" of a configuration text as the provider number; false
// when the text is no JSON. The member is read as text and as a decimal number
// ("2" and 2 both give 2); a missing member or one of another kind gives 0.
bool ReadSpeechProviderNumber(const char* json, int* number) {
    if (json == nullptr) {
        return false;
    }
    Json::Value root;
    if (!SpeechJson::Parse(json, strlen(json), &root)) {
        return false;
    }
    *number = 0;
    if (!root.isObject()) {
        return true;
    }
    const Json::Value& data = root["data"];
    if (!data.isObject()) {
        return true;
    }
    const Json::Value& value = data["CurrentConfing"];
    if (value.isString()) {
        *number = atoi(value.asCString());
    } else if (value.isIntegral() && value.isInt()) {
        *number = value.asInt();
    } else if (value.isDouble() && value.asDouble() > -2147483648.0 && value.asDouble() < 2147483648.0) {
        *number = static_cast<int>(value.asDouble());
    }
    return true;
}

}  // namespace

CSpeechRecognition* CSpeechRecognition::GetInstance() {
    static CSpeechRecognition instance;
    return &instance;
}

CSpeechRecognition::CSpeechRecognition() = default;

CSpeechRecognition::~CSpeechRecognition() {
    // The thread must be gone before the queue and the provider are.
    Stop();
    delete m_pRecognition;
    m_pRecognition = nullptr;
}

void CSpeechRecognition::AddItem(const char* source, const char* target) {
    SpeechItem item;
    item.source = Utf8ToUnicode(source);
    item.target = Utf8ToUnicode(target);
    _Queue(std::move(item));
}

void CSpeechRecognition::SetConfigData(const char* json) {
    int number = 0;
    bool parsed = ReadSpeechProviderNumber(json, &number);
    std::lock_guard<std::mutex> guard(m_configLock);
    if (parsed) {
        m_nNumber = number;
    } else {
        Loglane::ErrorLog("CSpeechRecognition::SetConfigData, configuration is not JSON.");
    }
    m_configText = json != nullptr ? json : "";
}

void CSpeechRecognition::SetCallBack(ISpeechCallBack* callback) {
    // The provider is never replaced once made, so it is used outside the lock:
    // SetCallBack waits for a delivery in progress, and that delivery may call
    // back into the exports.
    SpeechRecognitionBase* recognition = GetRecognition();
    if (recognition != nullptr) {
        recognition->SetCallBack(callback);
    }
}

SpeechRecognitionBase* CSpeechRecognition::GetRecognition() {
    std::lock_guard<std::mutex> guard(m_configLock);
    return _GetRecognitionLocked();
}

SpeechRecognitionBase* CSpeechRecognition::_GetRecognitionLocked() {
    if (m_pRecognition == nullptr) {
        m_pRecognition = CreateRecognition(m_nNumber);
    }
    return m_pRecognition;
}

SpeechRecognitionBase* CSpeechRecognition::CreateRecognition(int number) {
    if (number == 1) {
        return new CSpeechRecognitionByAli();
    }
    return nullptr;
}

void CSpeechRecognition::Recognize(const wchar_t* target) {
    SpeechRecognitionBase* recognition = nullptr;
    std::string config;
    {
        std::lock_guard<std::mutex> guard(m_configLock);
        recognition = _GetRecognitionLocked();
        config = m_configText;
    }
    if (recognition == nullptr) {
        return;
    }
    recognition->SetConfigData(config.c_str());
    recognition->Recognize(target);
}

int CSpeechRecognition::GetProviderNumber() {
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_nNumber;
}

std::string CSpeechRecognition::GetConfigText() {
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_configText;
}

void CSpeechRecognition::ProcessItem() {
    if (GetItemCount() == 0) {
        return;
    }
    SpeechItem item;
    if (!PopNewest(item)) {
        return;
    }
    if (!_WaitForSource(item.source)) {
        // No earlier recording left at the target may pass for this one.
        RemoveStaleTarget(item.source.c_str(), item.target.c_str());
        _NotifyFailure();
        return;
    }
    if (!ResampleWaveFile(item.source.c_str(), item.target.c_str(), kTargetRate)) {
        Loglane::ErrorLog("CSpeechRecognition::ProcessItem, resample of [%s] failed.",
                          UnicodeToUtf8(item.source).c_str());
        _NotifyFailure();
        return;
    }
    Recognize(item.target.c_str());
}

bool CSpeechRecognition::_WaitForSource(const std::wstring& source) {
    const uint64_t start = KesClock::NowMs();
    bool waiting = false;
    for (;;) {
        KesFile::ShareOpen result = KesFile::ProbeSharedRead(source);
        if (result == KesFile::ShareOpen::Opened) {
            return true;
        }
        if (result != KesFile::ShareOpen::SharingViolation) {
            Loglane::ErrorLog("CSpeechRecognition::_WaitForSource, cannot open [%s].",
                              UnicodeToUtf8(source).c_str());
            return false;
        }
        if (!waiting) {
            waiting = true;
            Loglane::InfoLog("CSpeechRecognition::_WaitForSource, [%s] in use, waiting.",
                             UnicodeToUtf8(source).c_str());
        }
        if (IsStopping() || KesClock::NowMs() - start >= kSourceWaitMs) {
            Loglane::ErrorLog("CSpeechRecognition::_WaitForSource, [%s] still in use, given up.",
                              UnicodeToUtf8(source).c_str());
            return false;
        }
        KesClock::SleepMs(kSourcePollMs);
    }
}

void CSpeechRecognition::_NotifyFailure() {
    SpeechRecognitionBase* recognition = GetRecognition();
    if (recognition != nullptr) {
        recognition->NotifyResult(false, "");
    }
}
