// The classroom envelope: building and sending the session's operation
// messages, and the rules a received one is read by.
#include "CLoginLogic.h"
#include "LiveAccess.h"

#include <cJSON.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "CAgoraSignalInstance.h"
#include "CAgoraUser.h"
#include "CExcitationDataManager.h"
#include "CReportEncourageTimer.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "ISignalMsgEventHandler.h"
#include "CAbstractTimer.h"
#include "SApplication.h"
#include "CMsgHandled.h"
#include "KesClock.h"

#include "CAppPaths.h"
#include "CConfigIni.h"
#include "CMediaEngineHolder.h"
#include "CSignalMsgMgr.h"
#include "CReportEncourageTimer.h"
#include "Loglane.h"
#include "RoleMsgReader.h"
#include "SControlCenter.h"
#include "StringHelper.h"
#include "SystemHelper.h"

// ---- classroom envelope ----------------------------------------------------

namespace {

// The clients send 36-character GUIDs; this leaves room for any id form.
const size_t kMaxMsgIdLength = 64;

// Uids are unsigned on the wire: 2^31 and above stay positive.
void AddUid(cJSON* object, const char* key, int uid) {
    cJSON_AddNumberToObject(object, key, static_cast<double>(static_cast<uint32_t>(uid)));
}

const char* OpenClose(bool open) {
    return open ? "open" : "close";
}

cJSON* ItemObject(const char* key, int id) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, key, id);
    return item;
}

// The words that only the teacher sends; "ppt" and "whiteBoard" only as
// their switch.
bool IsTeacherOnly(const std::string& opType1, const cJSON* param) {
    static const char* const kWords[] = {"camera",           "brush_request",   "microphone_request",
                                         "studentShow",      "shareStudentAll", "shareStudent",
                                         "shareTeacher",     "coding",          "exit",
                                         "class_excitation", "practice",        "shareApp",
                                         "typeone_uploadlog"};
    for (const char* word : kWords) {
        if (opType1 == word) {
            return true;
        }
    }
    if (opType1 == "ppt" || opType1 == "whiteBoard") {
        const cJSON* opType2 =
            cJSON_IsObject(param) ? cJSON_GetObjectItemCaseSensitive(param, "opType2") : nullptr;
        const char* word = cJSON_GetStringValue(opType2);
        return word != nullptr && (std::strcmp(word, "open") == 0 || std::strcmp(word, "close") == 0);
    }
    return false;
}

}  // namespace

uint32_t CLoginLogic::_OwnUid() const {
    CDataCenter* data = LiveData();
    return data != nullptr ? static_cast<uint32_t>(data->GetUid()) : 0;
}

cJSON* CLoginLogic::_MakeOpMessage(const char* opType1) {
    CDataCenter* data = LiveData();
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "opVersion", 1);
    cJSON_AddStringToObject(root, "platform", "win32");
    cJSON_AddStringToObject(root, "opClientVersion",
                            data != nullptr ? UnicodeToUtf8(data->GetFileVersion()).c_str() : "");
    cJSON_AddStringToObject(root, "msgID", CreateGuidString().c_str());
    cJSON_AddStringToObject(root, "opType1", opType1 != nullptr ? opType1 : "");
    return root;
}

bool CLoginLogic::SendOpMsg(const char* opType1, cJSON* param) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddItemToObject(root, "opParam1", param != nullptr ? param : cJSON_CreateObject());
    return _AddWaitJson(root);
}

bool CLoginLogic::SendOpText(const char* opType1, const char* text) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddStringToObject(root, "opParam1", text != nullptr ? text : "");
    return _AddWaitJson(root);
}

cJSON* CLoginLogic::_MakeUserList(int uid) {
    cJSON* list = cJSON_CreateArray();
    CDataCenter* data = LiveData();
    if (data == nullptr) {
        return list;
    }
    if (uid != 0) {
        CAgoraUser* user = data->FindUser(uid);
        if (user != nullptr) {
            cJSON* item = cJSON_CreateObject();
            AddUid(item, "uID", uid);
            cJSON_AddItemToArray(list, item);
        }
        return list;
    }
    int own = data->GetUid();
    for (CAgoraUser* user : data->GetUserList()) {
        if (user->GetUid() != 0 && user->GetUid() != own && user->GetState() == 2) {
            cJSON* item = cJSON_CreateObject();
            AddUid(item, "uID", user->GetUid());
            cJSON_AddItemToArray(list, item);
        }
    }
    return list;
}

char* CLoginLogic::MakeUserListText(int uid) {
    cJSON* list = _MakeUserList(uid);
    char* text = cJSON_PrintUnformatted(list);
    cJSON_Delete(list);
    return text;
}

void CLoginLogic::SendUpdatingMedal(int uid, int medalId) {
    Loglane::InfoLog("CLoginLogic::SendUpdatingMedal(uid=%d, medalId=%d)\n", uid, medalId);
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "update");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("medalID", medalId));
    SendOpMsg("medal", param);
}

void CLoginLogic::SendGettingMedal(int uid, int medalId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "get");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("medalID", medalId));
    SendOpMsg("medal", param);
}

void CLoginLogic::SendUpdatingOrnament(int uid, int ornamentId) {
    Loglane::InfoLog("CLoginLogic::SendUpdatingOrnament(uid=%d, ornamentId=%d)\n", uid, ornamentId);
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "update");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("ornamentID", ornamentId));
    SendOpMsg("ornament", param);
}

void CLoginLogic::SendUsingOrnament(int uid, int ornamentId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "use");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("ornamentID", ornamentId));
    SendOpMsg("ornament", param);
}

void CLoginLogic::SendGettingBlocks(int uid, double blocks, const char* description) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", "get");
    cJSON* items = cJSON_CreateObject();
    cJSON_AddNumberToObject(items, "blocks", blocks);
    cJSON_AddStringToObject(items, "description", description != nullptr ? description : "");
    cJSON_AddItemToObject(param, "opJsonParam2", items);
    SendOpMsg("blocks", param);
}

void CLoginLogic::SendGivingGift(int fromUid, int recvUid, int giftId) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", fromUid);
    AddUid(param, "recvID", recvUid);
    cJSON_AddStringToObject(param, "opType2", "give");
    cJSON_AddItemToObject(param, "opJsonParam2", ItemObject("giftID", giftId));
    SendOpMsg("gift", param);
}

void CLoginLogic::SendEnlargeVideo(int uid) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", static_cast<int>(_OwnUid()));
    AddUid(param, "uID", uid);
    SendOpMsg("enlargeVideo", param);
}

void CLoginLogic::SendUserState(const char* text) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "fromID", static_cast<int>(_OwnUid()));
    cJSON_AddStringToObject(param, "loginState", text != nullptr ? text : "");
    SendOpMsg("userState", param);
}

void CLoginLogic::SendUploadLog(const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "typetwo_uploadlog");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("typeone_uploadlog", param);
}

void CLoginLogic::SendUploadLogEcho(const char* text, int recvUid, int fromUid) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "typetwo_uploadlog_echopacket");
    AddUid(param, "recvID", recvUid);
    AddUid(param, "fromID", fromUid);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("typeone_uploadlog_echopacket", param);
}

void CLoginLogic::SendClassExcitation(const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "excitationmsg");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("class_excitation", param);
}

void CLoginLogic::SendExcitationEcho(const char* text, int recvUid, int fromUid) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", "excitationmsg_echopacket");
    AddUid(param, "recvID", recvUid);
    AddUid(param, "fromID", fromUid);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("excitation_echopacket", param);
}

void CLoginLogic::SendShareApp(bool open, HWND window, int recvUid) {
    RECT rect{0, 0, 0, 0};
    if (window == nullptr || !GetWindowRect(window, &rect)) {
        rect = RECT{0, 0, 0, 0};
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "width", rect.right - rect.left);
    cJSON_AddNumberToObject(param, "height", rect.bottom - rect.top);
    AddUid(param, "recvID", recvUid);
    SendOpMsg("shareApp", param);
}

void CLoginLogic::SendPractice(const char* text, int practiceId, int recvUid, bool isNew) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", isNew ? "new" : "update");
    cJSON_AddNumberToObject(param, "practiceID", practiceId);
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    AddUid(param, "recvID", recvUid);
    SendOpMsg("practice", param);
}

void CLoginLogic::SendBrushResponse(bool open) {
    if (m_identity != 0) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    AddUid(param, "uID", static_cast<int>(_OwnUid()));
    SendOpMsg("brush_response", param);
}

void CLoginLogic::SendMicrophoneResponse(bool open) {
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", static_cast<int>(_OwnUid()));
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("microphone_response", param);
}

void CLoginLogic::SendCamera(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("camera", param);
}

void CLoginLogic::SendBrushRequest(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddItemToObject(param, "opParam2", _MakeUserList(uid));
    SendOpMsg("brush_request", param);
}

void CLoginLogic::SendMicrophoneRequest(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddItemToObject(param, "opParam2", _MakeUserList(uid));
    SendOpMsg("microphone_request", param);
}

void CLoginLogic::SendStudentShow(bool open, int uid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("studentShow", param);
}

void CLoginLogic::SendShareStudentAll(bool open, int type) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "type", type);
    SendOpMsg("shareStudentAll", param);
}

void CLoginLogic::SendShareStudent(bool open, int uid, int type) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "uID", uid);
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    cJSON_AddNumberToObject(param, "type", type);
    SendOpMsg("shareStudent", param);
}

void CLoginLogic::SendShareTeacher(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("shareTeacher", param);
}

void CLoginLogic::SendWhiteBoardSwitch(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("whiteBoard", param);
}

void CLoginLogic::SendWhiteBoard(const char* opType2, const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", opType2 != nullptr ? opType2 : "");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("whiteBoard", param);
}

void CLoginLogic::SendPPTSwitch(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("ppt", param);
}

void CLoginLogic::SendPPT(const char* opType2, const char* text) {
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", opType2 != nullptr ? opType2 : "");
    cJSON_AddStringToObject(param, "opParam2", text != nullptr ? text : "");
    SendOpMsg("ppt", param);
}

void CLoginLogic::SendCoding(bool open) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    cJSON_AddStringToObject(param, "opType2", OpenClose(open));
    SendOpMsg("coding", param);
}

void CLoginLogic::SendForceExit(int recvUid) {
    if (m_identity != 1) {
        return;
    }
    cJSON* param = cJSON_CreateObject();
    AddUid(param, "recvID", recvUid);
    cJSON_AddStringToObject(param, "opType2", "force");
    SendOpMsg("exit", param);
}

bool CLoginLogic::SendP2POpMsg(const char* opType1, cJSON* param, int uid) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddItemToObject(root, "opParam1", param != nullptr ? param : cJSON_CreateObject());
    return _SendP2PMsg(root, uid);
}

bool CLoginLogic::SendP2PMsg(const char* opType1, const char* text, int uid) {
    cJSON* root = _MakeOpMessage(opType1);
    cJSON_AddStringToObject(root, "opParam1", text != nullptr ? text : "");
    return _SendP2PMsg(root, uid);
}

bool CLoginLogic::_SendP2PMsg(cJSON* envelope, int uid) {
    char* text = cJSON_PrintUnformatted(envelope);
    cJSON_Delete(envelope);
    if (text == nullptr) {
        return false;
    }
    std::string account = std::to_string(static_cast<uint32_t>(uid));
    bool sent = false;
    // Peer messages go over the signalling SDK of the lesson's entry of type 0.
    CAgoraSignalInstance* instance = nullptr;
    CDataCenter* data = LiveData();
    if (data != nullptr) {
        for (const SignalInfo& info : data->GetSignalInfoList()) {
            if (info.type == 0) {
                instance = CAgoraSignalInstance::GetInstance(UnicodeToUtf8(info.appId));
                break;
            }
        }
    }
    if (instance != nullptr) {
        instance->SendInstantMsg(account, text);
        sent = true;
    }
    Loglane::InfoLog("CLoginLogic::SendP2PMsg[%s]\n", text);
    cJSON_free(text);
    return sent;
}

// ---- reading rules ---------------------------------------------------------

CReceivedOpMsg::~CReceivedOpMsg() {
    cJSON_Delete(m_root);
}

void CReceivedOpMsg::Reset(cJSON* root) {
    cJSON_Delete(m_root);
    m_root = root;
    m_param = nullptr;
    m_opType1.clear();
    m_msgId.clear();
    m_hasMsgId = false;
}

bool CLoginLogic::ReadOpMessage(const std::string& text, uint32_t senderUid, CReceivedOpMsg& out) {
    out.Reset(nullptr);
    cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
    if (!cJSON_IsObject(root)) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage not a JSON object (%zu bytes)", text.size());
        cJSON_Delete(root);
        return false;
    }
    out.Reset(root);
    const cJSON* version = cJSON_GetObjectItemCaseSensitive(root, "opVersion");
    const cJSON* opType1 = cJSON_GetObjectItemCaseSensitive(root, "opType1");
    cJSON* param = cJSON_GetObjectItemCaseSensitive(root, "opParam1");
    bool versionOk = cJSON_IsNumber(version) &&
                     version->valuedouble == static_cast<double>(version->valueint) &&
                     version->valuedouble <= 1;
    if (!versionOk || !cJSON_IsString(opType1) || param == nullptr) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage malformed envelope");
        out.Reset(nullptr);
        return false;
    }
    const cJSON* msgId = cJSON_GetObjectItemCaseSensitive(root, "msgID");
    if (msgId != nullptr && !cJSON_IsString(msgId)) {
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage msgID is not a text");
        out.Reset(nullptr);
        return false;
    }
    if (msgId != nullptr && std::strlen(msgId->valuestring) > kMaxMsgIdLength) {
        // Ids are GUIDs: a longer one is no id of ours, and the registry
        // would keep it for ten minutes.
        Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused a msgID of %zu bytes",
                          std::strlen(msgId->valuestring));
        out.Reset(nullptr);
        return false;
    }
    std::string word = opType1->valuestring;
    if (IsTeacherOnly(word, param)) {
        CDataCenter* data = LiveData();
        uint32_t teacher = data != nullptr ? static_cast<uint32_t>(data->GetTeacherUid()) : 0;
        if (teacher == 0 || senderUid != teacher) {
            // Refused before the registry: a forged copy records no id.
            Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused %s from %u (not the teacher)", word.c_str(),
                              senderUid);
            out.Reset(nullptr);
            return false;
        }
    }
    if (word == "userState" && cJSON_IsObject(param)) {
        // A participant announces only himself: the teacher synchronises the
        // user that "fromID" names (and for his own uid switches his devices
        // off), so that uid must be the account the message came from.
        const cJSON* from = cJSON_GetObjectItem(param, "fromID");
        if (from != nullptr && static_cast<uint32_t>(rolemsg::NumberValue(from)) != senderUid) {
            Loglane::ErrorLog("CLoginLogic::ReadOpMessage refused userState for another user from %u",
                              senderUid);
            out.Reset(nullptr);
            return false;
        }
    }
    if (msgId != nullptr && CheckMsgHandled(msgId->valuestring)) {
        Loglane::InfoLog("Do not DealMsg( msgId = %s)\n", msgId->valuestring);
        out.Reset(nullptr);
        return false;
    }
    out.m_opType1 = word;
    out.m_param = param;
    out.m_hasMsgId = msgId != nullptr;
    out.m_msgId = msgId != nullptr ? msgId->valuestring : "";
    return true;
}
