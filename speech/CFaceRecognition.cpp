#include "CFaceRecognition.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include <json/json.h>

#include "CFaceRecognitionByAli.h"
#include "CFaceRecognitionByBaidu.h"
#include "KesClock.h"
#include "Loglane.h"
#include "SpeechJson.h"
#include "Utf8ToUnicode.h"
#include "WriteI420Jpeg.h"

namespace {

// The largest side a JPEG file can hold.
const int kMaxSide = 65500;

// "CurrentConfing" arrives as text or as a number; text that is no number
// (and any other kind of value) reads as 0.
int ReadProviderNumber(const Json::Value& value) {
    if (value.isInt()) {
        return value.asInt();
    }
    if (value.isDouble()) {
        // Read as text a fraction ends at the point: 2.5 is provider 2.
        const double number = value.asDouble();
        return number > -2147483649.0 && number < 2147483648.0 ? static_cast<int>(number) : 0;
    }
    if (!value.isString()) {
        return 0;
    }
    // Leading decimal digits, as atoi reads them, kept inside int's range.
    long long number = std::strtoll(value.asCString(), nullptr, 10);
    if (number > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (number < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(number);
}

}  // namespace

CFaceRecognition* CFaceRecognition::GetInstance() {
    static CFaceRecognition instance;
    return &instance;
}

CFaceRecognition::CFaceRecognition() = default;

CFaceRecognition::~CFaceRecognition() {
    // The thread must be gone before the queue and the providers are freed.
    Stop();
}

void CFaceRecognition::AddItem(const char* jpegPath, const unsigned char* i420, int quality, int width,
                               int height) {
    if (i420 == nullptr || width < 1 || height < 1) {
        return;
    }
    if (width > kMaxSide || height > kMaxSide) {
        Loglane::ErrorLog("CFaceRecognition::AddItem, frame of %dx%d is too large.", width, height);
        return;
    }
    FaceItem item;
    item.frameSize = static_cast<size_t>(width) * static_cast<size_t>(height) +
                     2 * (static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2));
    item.frame.reset(new (std::nothrow) unsigned char[item.frameSize]);
    if (!item.frame) {
        Loglane::ErrorLog("CFaceRecognition::AddItem, no memory for a frame of %zu bytes.", item.frameSize);
        return;
    }
    std::copy(i420, i420 + item.frameSize, item.frame.get());
    item.jpegPath = Utf8ToUnicode(jpegPath);
    item.quality = quality;
    item.width = width;
    item.height = height;
    _Queue(std::move(item));
}

void CFaceRecognition::SetConfigData(const char* json) {
    std::string text = json != nullptr ? json : "";
    Json::Value root;
    bool parsed = SpeechJson::Parse(text, &root);
    std::lock_guard<std::mutex> guard(m_providerLock);
    if (parsed && root.isObject()) {
        const Json::Value& data = root["data"];
        m_nConfiguredNumber = data.isObject() ? ReadProviderNumber(data["CurrentConfing"]) : 0;
        Loglane::InfoLog("CFaceRecognition::SetConfigData, provider %d.", m_nConfiguredNumber);
    } else {
        Loglane::ErrorLog("CFaceRecognition::SetConfigData, configuration is not a JSON object.");
    }
    m_strConfig = text;
    m_configTick = static_cast<uint32_t>(KesClock::NowMs());
}

void CFaceRecognition::SetCallBack(IFaceCallBack* callback) {
    std::shared_ptr<FaceRecognitionBase> provider;
    std::shared_ptr<FaceRecognitionBase> busy;
    {
        std::lock_guard<std::mutex> guard(m_providerLock);
        m_pCallBack = callback;
        provider = _GetRecognitionLocked(m_nConfiguredNumber);
        busy = m_pBusyProvider;
    }
    // Outside the provider lock: these wait for a delivery in progress, whose
    // callback may itself call into this worker.
    if (provider) {
        provider->SetCallBack(callback);
    }
    if (busy && busy != provider) {
        busy->SetCallBack(callback);
    }
}

std::shared_ptr<FaceRecognitionBase> CFaceRecognition::GetRecognition(int number) {
    std::lock_guard<std::mutex> guard(m_providerLock);
    return _GetRecognitionLocked(number);
}

std::shared_ptr<FaceRecognitionBase> CFaceRecognition::_GetRecognitionLocked(int number) {
    if (!m_pProvider || m_nCurrentNumber != number) {
        // A provider still in use by the worker stays alive until its request ends.
        m_pProvider.reset();
        m_nCurrentNumber = number;
        m_pProvider = CreateRecognition(number);
        if (m_pProvider) {
            m_pProvider->SetCallBack(m_pCallBack);
        }
    }
    return m_pProvider;
}

std::shared_ptr<FaceRecognitionBase> CFaceRecognition::CreateRecognition(int number) {
    Loglane::InfoLog("CFaceRecognition::CreateRecognition(%d)", number);
    if (number == 1) {
        return std::make_shared<CFaceRecognitionByAli>();
    }
    if (number == 2) {
        return std::make_shared<CFaceRecognitionByBaidu>();
    }
    return nullptr;
}

void CFaceRecognition::Reset() {
    std::vector<FaceItem> dropped = _TakeAll();
    if (!dropped.empty()) {
        Loglane::InfoLog("CFaceRecognition::Reset, %zu frames dropped.", dropped.size());
    }
}

int CFaceRecognition::GetConfiguredNumber() {
    std::lock_guard<std::mutex> guard(m_providerLock);
    return m_nConfiguredNumber;
}

void CFaceRecognition::ProcessItem() {
    FaceItem item;
    if (!PopNewest(item)) {
        return;
    }
    bool written =
        WriteI420Jpeg(item.jpegPath.c_str(), item.frame.get(), item.quality, item.width, item.height);
    item.frame.reset();

    std::shared_ptr<FaceRecognitionBase> provider;
    std::string config;
    uint32_t tick = 0;
    {
        std::lock_guard<std::mutex> guard(m_providerLock);
        provider = _GetRecognitionLocked(m_nConfiguredNumber);
        m_pBusyProvider = provider;
        config = m_strConfig;
        tick = m_configTick;
    }
    if (provider) {
        if (written) {
            provider->SetConfigData(config.c_str());
            provider->SetConfigTick(tick);
            provider->Detect(item.jpegPath.c_str());
        } else {
            // Whatever lies at the path is not this frame: never send it.
            Loglane::ErrorLog("CFaceRecognition::ProcessItem, jpeg write failed.");
            provider->NotifyResult(-1, 0, 0, 0, 0, 0);
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_providerLock);
        m_pBusyProvider.reset();
    }
}
