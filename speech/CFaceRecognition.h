// The face worker behind the IntelligenceFacePlugin exports: it queues copies
// of I420 camera frames, and on its thread encodes the newest one as a JPEG
// file and hands the file to the face provider of the configured number.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CItemWorker.h"
#include "FaceItem.h"
#include "FaceRecognitionBase.h"
#include "IntelligencePlugin.h"

class CFaceRecognition : public CItemWorker<FaceItem> {
public:
    // The process-wide worker, made on first use.
    static CFaceRecognition* GetInstance();

    CFaceRecognition();
    ~CFaceRecognition() override;

    // Copies the frame (width*height + 2*((width/2)*(height/2)) bytes) and
    // queues it with the path, then wakes the worker. Ignored for a null
    // frame or a size below 1 x 1, or when the copy cannot be allocated.
    void AddItem(const char* jpegPath, const unsigned char* i420, int quality, int width, int height);
    int GetItemCount() { return static_cast<int>(_ItemCount()); }
    // Keeps the text and the tick of its arrival; when it parses, the
    // configured provider number becomes "data"."CurrentConfing".
    void SetConfigData(const char* json);
    // Registers the callback for the current provider and every later one.
    void SetCallBack(IFaceCallBack* callback);
    // The provider for the number, made or replaced when the number changed;
    // null when the number makes none.
    std::shared_ptr<FaceRecognitionBase> GetRecognition(int number);
    // 1: first provider, 2: second provider, anything else: none.
    static std::shared_ptr<FaceRecognitionBase> CreateRecognition(int number);
    // Drops every queued frame; none of them is reported.
    void Reset();

    int GetConfiguredNumber();

    // CMyThread
    void ProcessItem() override;

private:
    std::shared_ptr<FaceRecognitionBase> _GetRecognitionLocked(int number);

    // Guards the provider, the numbers, the callback and the configuration;
    // never held while a provider talks to its service.
    std::mutex m_providerLock;
    std::shared_ptr<FaceRecognitionBase> m_pProvider;
    // The provider that the worker is using right now (it may have been
    // replaced meanwhile); a new callback reaches it too.
    std::shared_ptr<FaceRecognitionBase> m_pBusyProvider;
    int m_nCurrentNumber = 0;
    int m_nConfiguredNumber = 1;
    IFaceCallBack* m_pCallBack = nullptr;

    std::string m_strConfig;
    uint32_t m_configTick = 0;
};
