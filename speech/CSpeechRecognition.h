// The speech worker: queues recordings, and on its thread waits until the
// recorder has released the file, resamples it to 16000 Hz and hands the
// result to the speech provider chosen by the configuration.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "CItemWorker.h"
#include "IntelligencePlugin.h"
#include "SpeechItem.h"
#include "SpeechRecognitionBase.h"

class CSpeechRecognition : public CItemWorker<SpeechItem> {
public:
    // The rate the speech service takes.
    static const int kTargetRate = 16000;
    // How long a recording that is still open for writing is waited for, and
    // the pause between two looks.
    static const uint64_t kSourceWaitMs = 30000;
    static const uint64_t kSourcePollMs = 50;

    // The process-wide worker, made on first use, destroyed at unload.
    static CSpeechRecognition* GetInstance();

    CSpeechRecognition();
    ~CSpeechRecognition() override;

    // Both paths UTF-8; queues the item and wakes the worker.
    void AddItem(const char* source, const char* target);
    size_t GetItemCount() { return _ItemCount(); }

    // Keeps the text; when it parses, "data"."CurrentConfing" becomes the provider number.
    void SetConfigData(const char* json);
    void SetCallBack(ISpeechCallBack* callback);
    // The provider, made for the current number on first need; null when the number makes none.
    SpeechRecognitionBase* GetRecognition();
    // Hands the configuration and then the file to the provider.
    void Recognize(const wchar_t* target);

    int GetProviderNumber();
    std::string GetConfigText();

    void ProcessItem() override;

protected:
    // Makes the provider for a number: 1 the cloud speech provider, others none.
    virtual SpeechRecognitionBase* CreateRecognition(int number);

private:
    SpeechRecognitionBase* _GetRecognitionLocked();
    bool _WaitForSource(const std::wstring& source);
    void _NotifyFailure();

    // Guards the number, the configuration text and the provider pointer,
    // which the caller's thread and the worker both use.
    std::mutex m_configLock;
    int m_nNumber = 1;
    std::string m_configText;
    SpeechRecognitionBase* m_pRecognition = nullptr;
};
