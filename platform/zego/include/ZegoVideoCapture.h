// The live-room SDK's external video capture: the program hands the SDK a
// factory; when the SDK publishes on the channel it was registered for, it
// makes a device, hands it a client and starts it; the device passes frames
// to the client.
#pragma once

namespace AVE {

enum VideoPixelFormat {
    PIXEL_FORMAT_UNKNOWN = 0,
    PIXEL_FORMAT_I420 = 1,  // three planes: Y, U, V (half width and height)
    PIXEL_FORMAT_NV12 = 2,
    PIXEL_FORMAT_NV21 = 3,
    PIXEL_FORMAT_BGRA32 = 4,
    PIXEL_FORMAT_RGBA32 = 5,
};

enum VideoBufferType {
    BUFFER_TYPE_UNKNOWN = 0,
    BUFFER_TYPE_MEM = 1,
};

// A frame's layout: its size, bytes per row of each plane, rotation and
// pixel format.
struct VideoCaptureFormat {
    int width = 0;
    int height = 0;
    int strides[4] = {0, 0, 0, 0};
    int rotation = 0;
    VideoPixelFormat pixel_format = PIXEL_FORMAT_UNKNOWN;
};

// The frame interface of the SDK's capture client.
class VideoCaptureCallback {
public:
    // One frame; the SDK checks the length against the layout and drops a
    // frame whose size or strides disagree with it.
    virtual void OnIncomingCapturedData(const char* data, int length, const VideoCaptureFormat& format,
                                        unsigned long long referenceTime,
                                        unsigned int referenceTimeScale) = 0;
    virtual void OnTakeSnapshot(void* image) = 0;
    virtual void SetFillMode(int mode) = 0;

protected:
    virtual ~VideoCaptureCallback() {}
};

class VideoCaptureDeviceBase {
public:
    class Client {
    public:
        virtual void OnError(const char* reason) = 0;
        // The device is done with the client; no frame may follow.
        virtual void Destroy() = 0;

    protected:
        virtual ~Client() {}
    };

    virtual void AllocateAndStart(Client* client) = 0;
    virtual void StopAndDeAllocate() = 0;
    virtual int StartCapture() = 0;
    virtual int StopCapture() = 0;
    virtual VideoBufferType SupportBufferType() = 0;
    virtual void* GetInterface() = 0;

protected:
    virtual ~VideoCaptureDeviceBase() {}
};

// Camera-like controls, which an external source may ignore.
class SupportsVideoCapture {
public:
    virtual int SetFrameRate(int framerate) = 0;
    virtual int SetResolution(int width, int height) = 0;
    virtual int SetFrontCam(int bFront) = 0;
    virtual int SetView(void* view) = 0;
    virtual int SetViewMode(int nMode) = 0;
    virtual int SetViewRotation(int nRotation) = 0;
    virtual int SetCaptureRotation(int nRotation) = 0;
    virtual int StartPreview() = 0;
    virtual int StopPreview() = 0;
    virtual int EnableTorch(bool bEnable) = 0;
    virtual int TakeSnapshot() = 0;
    virtual int SetPowerlineFreq(unsigned int freq) = 0;

protected:
    virtual ~SupportsVideoCapture() {}
};

class VideoCaptureDevice : public VideoCaptureDeviceBase, public SupportsVideoCapture {
public:
    class Client : public VideoCaptureDeviceBase::Client, public VideoCaptureCallback {
    protected:
        ~Client() override {}
    };
    virtual void AllocateAndStart(Client* client) = 0;
    using VideoCaptureDeviceBase::AllocateAndStart;

protected:
    ~VideoCaptureDevice() override {}
};

class VideoCaptureFactory {
public:
    virtual ~VideoCaptureFactory() {}
    virtual VideoCaptureDeviceBase* Create(const char* deviceId) = 0;
    virtual void Destroy(VideoCaptureDeviceBase* device) = 0;
};

}  // namespace AVE
