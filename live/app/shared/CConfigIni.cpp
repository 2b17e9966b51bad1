#include "CConfigIni.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Loglane.h"
#include "StringHelper.h"

std::shared_ptr<CConfigIni> g_spConfigIni;

namespace {

std::mutex g_instanceLock;

// True for JSON true or the number 1; false for any other value.
bool ReadFlag(const cJSON* item) {
    if (cJSON_IsTrue(item)) {
        return true;
    }
    return cJSON_IsNumber(item) && item->valuedouble == 1.0;
}

void ReadFlagMember(const cJSON* root, const char* key, bool& field) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    if (item != nullptr) {
        field = ReadFlag(item);
    }
}

// A device id member that is not a string leaves the id as it was: the id is
// opaque to us and a wrong type says nothing about which device is meant.
void ReadDeviceId(const cJSON* root, const char* key, std::string& field) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    if (cJSON_IsString(item) && item->valuestring != nullptr) {
        field = item->valuestring;
    }
}

}  // namespace

CConfigIni::CConfigIni()
    : m_bFirstLogin(true),
      m_bDeviceChecked(false),
      m_bTeacherRole(false),
      m_bOnlineFlag(true),
      m_nVideoRenderType(0),
      m_bWebglCompatible(false),
      m_bLiveDpiFlag(true) {}

CConfigIni::~CConfigIni() {}

std::shared_ptr<CConfigIni> CConfigIni::GetInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_spConfigIni) {
        g_spConfigIni = std::make_shared<CConfigIni>();
    }
    return g_spConfigIni;
}

bool CConfigIni::_ParseUserData(const char* text) {
    if (text == nullptr) {
        return false;
    }
    cJSON* root = cJSON_Parse(text);
    if (root == nullptr) {
        return false;
    }
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return false;
    }
    ReadFlagMember(root, "fisrtlogin", m_bFirstLogin);
    ReadFlagMember(root, "devicechecked", m_bDeviceChecked);

    ReadDeviceId(root, "cameradev", m_strCameraId);
    Loglane::InfoLog("CConfigIni::_ParseUserData: camera id");
    Loglane::InfoLog("%s", m_strCameraId.c_str());
    ReadDeviceId(root, "macphonedev", m_strMicrophoneId);
    Loglane::InfoLog("CConfigIni::_ParseUserData: microphone id");
    Loglane::InfoLog("%s", m_strMicrophoneId.c_str());
    ReadDeviceId(root, "speakerdev", m_strSpeakerId);
    Loglane::InfoLog("CConfigIni::_ParseUserData: speaker id");
    Loglane::InfoLog("%s", m_strSpeakerId.c_str());

    // A render type that is not a number keeps the current type.
    const cJSON* renderType = cJSON_GetObjectItemCaseSensitive(root, "videoRenderType");
    if (cJSON_IsNumber(renderType)) {
        m_nVideoRenderType = renderType->valueint;
    }
    ReadFlagMember(root, "webglCompatible", m_bWebglCompatible);
    ReadFlagMember(root, "teacherRole", m_bTeacherRole);
    ReadFlagMember(root, "onlineFlag", m_bOnlineFlag);
    ReadFlagMember(root, "liveDpiFlag", m_bLiveDpiFlag);

    const cJSON* lastUpdate = cJSON_GetObjectItemCaseSensitive(root, "lastUpdateFile");
    if (lastUpdate != nullptr) {
        m_strLastUpdateFile = cJSON_IsString(lastUpdate) && lastUpdate->valuestring != nullptr
                                  ? Utf8ToUnicode(lastUpdate->valuestring)
                                  : std::wstring();
    }
    cJSON_Delete(root);
    return true;
}

bool CConfigIni::_PackUserData(char** text) {
    if (text == nullptr) {
        return false;
    }
    *text = nullptr;
    cJSON* root = cJSON_CreateObject();
    if (root == nullptr) {
        return false;
    }
    cJSON_AddStringToObject(root, "ver", "1.0");
    cJSON_AddBoolToObject(root, "fisrtlogin", m_bFirstLogin);
    cJSON_AddBoolToObject(root, "devicechecked", m_bDeviceChecked);
    cJSON_AddStringToObject(root, "speakerdev", m_strSpeakerId.c_str());
    cJSON_AddStringToObject(root, "macphonedev", m_strMicrophoneId.c_str());
    cJSON_AddStringToObject(root, "cameradev", m_strCameraId.c_str());
    cJSON_AddNumberToObject(root, "videoRenderType", m_nVideoRenderType);
    cJSON_AddBoolToObject(root, "webglCompatible", m_bWebglCompatible);
    cJSON_AddBoolToObject(root, "teacherRole", m_bTeacherRole);
    cJSON_AddBoolToObject(root, "onlineFlag", m_bOnlineFlag);
    cJSON_AddBoolToObject(root, "liveDpiFlag", m_bLiveDpiFlag);
    cJSON_AddStringToObject(root, "lastUpdateFile", UnicodeToUtf8(m_strLastUpdateFile).c_str());
    char* printed = cJSON_PrintUnformatted(root);
    cJSON_Delete(root);
    if (printed == nullptr) {
        return false;
    }
    // The caller releases the text with free(), whatever allocator cJSON uses.
    *text = strdup(printed);
    cJSON_free(printed);
    return *text != nullptr;
}
