// Public interface of the SpeechRelay library: the exported operations and the
// callback interfaces that the caller implements.
//
// Results arrive on the library's worker threads. The library keeps the
// callback pointers without owning them; once SetSpeechCallBack(nullptr) or
// SetFaceCallBack(nullptr) has returned, the old callback is never called again.
#pragma once

#if defined(_WIN32)
#define SPEECHRELAY_API __declspec(dllexport)
#else
#define SPEECHRELAY_API __attribute__((visibility("default")))
#endif

class ISpeechCallBack {
public:
    // success with the recognised text (UTF-8), or false with an empty text.
    // The text is valid only during the call.
    virtual void OnSpeechResult(bool success, const char* text) = 0;

protected:
    ~ISpeechCallBack() = default;
};

class IFaceCallBack {
public:
    // errorCode 0: the service answered without error. The box is in pixels of
    // the frame (height before width), zeros when no box was reported.
    virtual void OnFaceResult(int errorCode, int faceCount, int left, int top, int height, int width) = 0;

protected:
    ~IFaceCallBack() = default;
};

class SPEECHRELAY_API IntelligenceSpeechPlugin {
public:
    // Makes the speech worker and starts its thread; a second call changes nothing.
    static void Init();
    static void SetSpeechCallBack(ISpeechCallBack* callback);
    // The whole configuration reply (JSON, UTF-8).
    static void SetSpeechConfigData(const char* json);
    // Queues one recording: source WAV is resampled to 16000 Hz into target,
    // which is then sent to the speech service. Both paths are UTF-8.
    static void SpeechRelay(const char* source, const char* target);

    IntelligenceSpeechPlugin() = delete;
};

class SPEECHRELAY_API IntelligenceFacePlugin {
public:
    static void Init();
    static void SetFaceCallBack(IFaceCallBack* callback);
    static void SetFaceConfigData(const char* json);
    // Copies the I420 frame (width*height + 2*((width/2)*(height/2)) bytes) and
    // queues it; ignored for a null frame or a size below 1 x 1.
    static void AddFaceItemAndRun(const char* jpegPath, unsigned char* i420, int quality, int width,
                                  int height);
    // Drops every queued frame.
    static void Reset();

    IntelligenceFacePlugin() = delete;
};
