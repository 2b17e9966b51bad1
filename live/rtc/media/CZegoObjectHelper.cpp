/*
 * Offers the channel-style calls of the application and carries them out through the one
 * CZegoEngine, keeping no state of its own. ApplyDeviceConfig picks the devices, SetupLocalVideo
 * shows and publishes the camera, and SetupRemoteVideo ties a user to a window. The two record
 * handlers do the playback that the engine's stream table asks for in its events. InitEngine must
 * run before the calls that need the SDK.
 */
#include "CZegoObjectHelper.h"

#include "CConfigIni.h"
#include "CZegoConfig.h"
#include "CZegoEngine.h"
#include "CoreAudio.h"
#include "PlaySound.h"
#include "StringHelper.h"
#include "ZegoStreamEvent.h"

// Looks up the default device for a direction, 0 for playback and 1 for recording. True means that
// the name was read; id may be filled even when the result is false, and an early failure leaves
// both outputs untouched. COM must already be initialised on the calling thread.
bool GetDefaultAudioEndpoint(int dataFlow, std::wstring& id, std::wstring& name) {
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&enumerator)))) {
        return false;
    }
    IMMDevice* endpoint = nullptr;
    HRESULT result =
        enumerator->GetDefaultAudioEndpoint(static_cast<EDataFlow>(dataFlow), eConsole, &endpoint);
    enumerator->Release();
    if (FAILED(result) || endpoint == nullptr) {
        return false;
    }
    LPWSTR text = nullptr;
    if (SUCCEEDED(endpoint->GetId(&text)) && text != nullptr) {
        id = text;
        // The id text was allocated by COM and handed over, so it is freed once copied.
        CoTaskMemFree(text);
    }
    bool named = false;
    IPropertyStore* store = nullptr;
    PROPVARIANT value;
    // Initialised up front so that PropVariantClear is valid even if the store never opens or has
    // no name.
    PropVariantInit(&value);
    if (SUCCEEDED(endpoint->OpenPropertyStore(STGM_READ, &store)) && store != nullptr) {
        if (SUCCEEDED(store->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
            value.pwszVal != nullptr) {
            name = value.pwszVal;
            named = true;
        }
        store->Release();
    }
    endpoint->Release();
    // This frees the name text inside the value, so the name has to be copied before.
    PropVariantClear(&value);
    return named;
}

int32_t PlaySoundFile(const std::wstring& path) {
    // The call returns while the sound is still playing, and the result only says whether it could
    // be started. A later sound started this way cuts off the current one.
    return PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

void CZegoObjectHelper::InitEngine() {
    CZegoEngine::GetInstance()->Init();
}

void CZegoObjectHelper::UninitEngine() {
    CZegoEngine::GetInstance()->UnInitSdk();
}

// Returns 0 for success and 1 for failure, the reverse of EnableLoopbackRecording and
// MuteLocalVideo, where 1 is success.
int32_t CZegoObjectHelper::JoinChannel(const std::wstring&, uint32_t, const std::string&) {
    // Only the stored room settings count.
    return CZegoEngine::GetInstance()->LoginRoom() ? 0 : 1;
}

int32_t CZegoObjectHelper::PlayAudioFile(const std::wstring& filePath, bool, bool, int32_t) {
    return PlaySoundFile(filePath);
}

bool CZegoObjectHelper::EnableLocalAudio(bool enable) {
    return CZegoEngine::GetInstance()->EnableMic(enable);
}

// Sending and capturing are switched together: false mutes the published video and turns the
// camera off. Only the camera's result is returned.
bool CZegoObjectHelper::EnableLocalVideo(bool enable) {
    CZegoEngine::GetInstance()->MuteVideoPublish(!enable);
    return CZegoEngine::GetInstance()->EnableCamera(enable);
}

void CZegoObjectHelper::EnableRemoteVideo(uint32_t uid, bool enable) {
    CZegoEngine::GetInstance()->EnableRemoteVideo(uid, enable);
}

int32_t CZegoObjectHelper::EnableLoopbackRecording(bool enable) {
    return CZegoEngine::GetInstance()->EnableLoopback(enable) ? 1 : 0;
}

int32_t CZegoObjectHelper::MuteLocalVideo(bool mute) {
    return CZegoEngine::GetInstance()->MuteVideoPublish(mute) ? 1 : 0;
}

int32_t CZegoObjectHelper::IsScreenSharing() {
    return CZegoEngine::GetInstance()->IsScreenSharing();
}

bool CZegoObjectHelper::StopScreenShare() {
    return CZegoEngine::GetInstance()->StopScreenShare();
}

int32_t CZegoObjectHelper::StartScreenShare(HWND window, int32_t frameRate, const RECT* region, bool enable,
                                            bool byScreenRegion, int32_t bitrate, int32_t width,
                                            int32_t height) {
    return CZegoEngine::GetInstance()->StartScreenShare(window, frameRate, region, enable, byScreenRegion,
                                                        bitrate, width, height);
}

void CZegoObjectHelper::SetNotifyWnd(HWND window) {
    CZegoEngine::GetInstance()->SetNotifyWnd(window);
}

bool CZegoObjectHelper::LeaveChannel() {
    return CZegoEngine::GetInstance()->LogoutRoom();
}

// Chooses speaker, microphone and camera, then unmutes the two audio devices. The config may be
// null: the camera id is then empty, and so is an audio id the system could not supply.
void CZegoObjectHelper::ApplyDeviceConfig(std::shared_ptr<CConfigIni>& config) {
    std::wstring id, name;
    // The return value is about the name, which is not needed here; an empty id is what shows that
    // there is no device.
    GetDefaultAudioEndpoint(0, id, name);
    std::string speaker = UnicodeToUtf8(id);
    // Without this, a failed microphone lookup would leave the speaker's id in place and select it
    // as the microphone.
    id.clear();
    GetDefaultAudioEndpoint(1, id, name);
    std::string microphone = UnicodeToUtf8(id);
    // The system's default devices come first; the stored ones serve only
    // when the system reports none.
    if (speaker.empty() && config) {
        speaker = config->GetSpeakerId();
    }
    if (microphone.empty() && config) {
        microphone = config->GetMicrophoneId();
    }
    CZegoEngine* engine = CZegoEngine::GetInstance();
    engine->SetCamera(config ? config->GetCameraId() : std::string());
    engine->SetMicrophone(microphone);
    engine->SetSpeaker(speaker);
    engine->SetMicMute(false, microphone);
    engine->SetSpeakerMute(false, speaker);
}

// The user id is ignored, since the local camera always goes out under the small stream id. That
// id is read afresh from CZegoConfig, not from the copy the engine made in Init.
void CZegoObjectHelper::SetupLocalVideo(uint32_t, HWND view) {
    CZegoEngine::GetInstance()->StartPreview(view);
    CZegoRoomInfo info;
    CZegoConfig::GetInstance()->CopyTo(info);
    CZegoEngine::GetInstance()->PublishCamera(std::string(), info.strSmallStream);
}

// Can be called before or after the user's stream arrives. The number becomes the table key, so
// 1001 is looked up as "1001".
void CZegoObjectHelper::SetupRemoteVideo(uint32_t uid, HWND view) {
    std::string user = std::to_string(uid);
    CZegoEngine* engine = CZegoEngine::GetInstance();
    // The view is stored first, so a stream arriving later finds it in the entry. If a stream is
    // already known, it is started right below.
    engine->SetUserView(user, view);
    std::string played = engine->GetPlayStream(user);
    if (!played.empty()) {
        engine->StartPlay(played, view);
        engine->SetPlayViewMode(played);
    }
}

// Switches a user from one stream to another; the pointer must lead to a ZegoStreamEvent, which is
// read but not freed. When large stream L ends and small S remains, S is started and recorded as
// played, then L is stopped. Without a small stream only the stop happens.
void CZegoObjectHelper::OnRemoteStreamUpdated(void* streamRecord) {
    auto* record = static_cast<ZegoStreamEvent*>(streamRecord);
    if (record == nullptr) {
        return;
    }
    CZegoEngine* engine = CZegoEngine::GetInstance();
    if (!record->strPlayStream.empty()) {
        engine->StartPlay(record->strPlayStream, record->hView);
        // Keeps the table in step with the screen: after a large stream ended, the entry would
        // otherwise still name it as the play stream.
        engine->SetPlayStream(record->strUserId, record->strPlayStream);
    }
    if (!record->strStopStream.empty()) {
        engine->StopPlay(record->strStopStream);
    }
}

// Stops both streams of a user who left. The ids come from the record because the engine drops the
// user's entry right after posting it. An empty id means that the user had no such stream.
void CZegoObjectHelper::OnRemoteStreamRemoved(void* userStreamRecord) {
    auto* record = static_cast<ZegoStreamEvent*>(userStreamRecord);
    if (record == nullptr) {
        return;
    }
    CZegoEngine* engine = CZegoEngine::GetInstance();
    if (!record->strSmallStream.empty()) {
        engine->StopPlay(record->strSmallStream);
    }
    if (!record->strLargeStream.empty()) {
        engine->StopPlay(record->strLargeStream);
    }
}
