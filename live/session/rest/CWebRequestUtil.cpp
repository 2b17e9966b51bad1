/*
 * Turns the answers of the REST requests into changes of the client's state. A dispatch method
 * calls the handler named in the request's entry; the handler wraps the text in a CAnswer, tests
 * it by the "code" or the "state" rule and reads fields through the null-tolerant Read functions.
 * Results go to the data center, the login logic, the reward model or the animation catalogue, and
 * a notice follows only after the values are stored, so that its receiver finds them. Pointers
 * into the JSON tree last only as long as the handler's CAnswer.
 */
#include "CWebRequestUtil.h"
#include "LiveAccess.h"

#include <atomic>
#include <cJSON.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "LeadingNumber.h"
#include "CDataCenter.h"
#include "CDeviceLogic.h"
#include "CExcitationAnimationList.h"
#include "CExcitationDataManager.h"
#include "CLogUpLoadLauncher.h"
#include "CLoginLogic.h"
#include "CUILogic.h"
#include "CZegoConfig.h"
#include "CefProcess.h"
#include "Loglane.h"
#include "SafeFileName.h"
#include "SApplication.h"
#include "SControlCenter.h"
#include "StringHelper.h"

namespace {

// Lets a unique_ptr free a whole cJSON tree; deleting the root frees its members too.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// A request's answer as every handler reads it: parsed when the request
// completed with a text that is JSON (else empty), with the service's two
// success rules and its "data" member.
class CAnswer {
public:
    // Status 3 is the only one whose text is parsed. Any other status, a null text and broken JSON
    // all leave the root null, and both success rules then say no.
    CAnswer(int status, const char* text) {
        if (status == 3 && text != nullptr) {
            m_root.reset(cJSON_Parse(text));
        }
    }
    bool Parsed() const { return m_root != nullptr; }
    // "code" 0, the rule of the lesson and reward services.
    bool CodeSuccess() const { return m_root && CWebRequestUtil::IsCodeSuccess(m_root.get()); }
    // "state" 1, the rule of the session services.
    bool StateSuccess() const { return m_root && CWebRequestUtil::IsStateSuccess(m_root.get()); }
    // Borrowed from m_root: valid only while this CAnswer lives, and not to be deleted by the
    // caller.
    const cJSON* Root() const { return m_root.get(); }
    // Null when nothing was parsed or "data" is absent. Handlers pass it on without a check
    // because the Read functions and Member accept null.
    const cJSON* Data() const { return CWebRequestUtil::Member(m_root.get(), "data"); }

private:
    JsonPtr m_root;
};

// Passes the member, possibly null, and the bounds of the target type to ReadJsonNumber, so that
// the casts in ReadInt and ReadUid do not lose bits.
int64_t ReadNumber(const cJSON* object, const char* name, int64_t low, int64_t high) {
    return ReadJsonNumber(CWebRequestUtil::Member(object, name), low, high);
}

// May be null, so each reward handler tests the result before use.
CExcitationDataManager* Rewards() {
    return CExcitationDataManager::GetInstance();
}

// A heap copy for a posted notice; the live window frees it with delete[].
wchar_t* NewWideText(const std::wstring& text) {
    // One more than the length, for the closing zero that is copied along.
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes over text in every case, so callers must not touch it afterwards. Without a device logic
// it is freed here; null is allowed, since delete[] ignores it.
void PostClassInfo(int code, wchar_t* text) {
    CDeviceLogic* device = LiveDeviceLogic();
    if (device == nullptr) {
        delete[] text;
        return;
    }
    // Frees the text itself when the post fails.
    device->PostToLiveWnd(code, reinterpret_cast<intptr_t>(text));
}

// A value that becomes a header line must not end one or start another.
bool IsHeaderSafe(const std::string& value) {
    // Refuses any carriage return or line feed, and the "||" with which BuildAuthHeader parts its
    // lines. A single bar passes: "a|b" is accepted, "a||b" is not.
    return value.find_first_of("\r\n") == std::string::npos && value.find("||") == std::string::npos;
}

// (a + b - c) without overflow, saturated to int64.
int64_t SaturatedDelay(int64_t start, int64_t span, int64_t now) {
    // Works in 128 bits because start + span may exceed int64 before now is taken off. With start
    // 1000000, span 300000 and now 1200000 the delay is 100000; with now 1400000 the moment has
    // passed and the result is 0, not negative.
    __int128 delay = static_cast<__int128>(start) + span - now;
    if (delay < 0) {
        return 0;
    }
    if (delay > std::numeric_limits<int64_t>::max()) {
        return std::numeric_limits<int64_t>::max();
    }
    return static_cast<int64_t>(delay);
}

// 5 minutes give 300000. The product is formed in 128 bits and held at the int64 maximum, so an
// absurdly large setting gives a very long wait and not a wrapped number.
int64_t MinutesToMs(int64_t minutes) {
    __int128 ms = static_cast<__int128>(minutes) * 60 * 1000;
    return ms > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max()
                                                    : static_cast<int64_t>(ms);
}

// Overwrites the five fields that gifts and ornaments share, also when the element lacks them: a
// missing price becomes 0.0, a missing name an empty text. Handlers that must not blank a known
// item check with AllPresent first. The id is left to the caller.
void FillItem(ItemModelBase& model, const cJSON* element) {
    model.SetPrice(CWebRequestUtil::ReadDouble(element, "price"));
    model.SetStatus(CWebRequestUtil::ReadInt(element, "status"));
    model.SetName(CWebRequestUtil::ReadWText(element, "name"));
    model.SetPicUrl(CWebRequestUtil::ReadText(element, "picUrl"));
    model.SetGifUrl(CWebRequestUtil::ReadText(element, "gifUrl"));
}

// Tests presence only, not type: a member that is JSON null counts as present. A null object fails
// on the first name.
bool AllPresent(const cJSON* object, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (!CWebRequestUtil::IsPresent(object, name)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- dispatch ---------------------------------------------------------------

void CWebRequestUtil::DispatchUploadResponse(const WebHandlerEntry* entry, int status, const char* host,
                                             const char* path, const char* text, int userValue) {
    // A request may carry no handler; it is then dropped without a log line.
    if (entry == nullptr || entry->handler == nullptr) {
        return;
    }
    (this->*(entry->handler))(status, host, path, text, userValue);
    // The answer itself is never logged: it carries tokens, secrets and
    // storage credentials. Nor is a GET's query, which carries request values.
    std::string pathText = path != nullptr ? path : "";
    // Cuts the path at the first "?"; without one, find gives npos and substr keeps the whole
    // path.
    pathText = pathText.substr(0, pathText.find('?'));
    Loglane::InfoLog("CWebRequestUtil::DispatchUploadResponse path:%s status:%d length:%zu", pathText.c_str(),
                     status, text != nullptr ? std::strlen(text) : size_t(0));
}

// Downloads bring no host or path, so handlers must cope with null for both. Nothing is logged
// here.
void CWebRequestUtil::DispatchDownloadResponse(const WebHandlerEntry* entry, int status, int userValue,
                                               const char* text) {
    if (entry == nullptr || entry->handler == nullptr) {
        return;
    }
    (this->*(entry->handler))(status, nullptr, nullptr, text, userValue);
}

// ---- reading rules ----------------------------------------------------------

const cJSON* CWebRequestUtil::Member(const cJSON* object, const char* name) {
    // This check makes chains possible: Member(Member(root, "data"), "gift") gives null when any
    // link is missing or is not an object, for example when "data" is a number or an array.
    if (object == nullptr || name == nullptr || !cJSON_IsObject(object)) {
        return nullptr;
    }
    // This cJSON lookup ignores upper and lower case. The result still belongs to the tree.
    return cJSON_GetObjectItem(object, name);
}

bool CWebRequestUtil::IsPresent(const cJSON* object, const char* name) {
    return Member(object, name) != nullptr;
}

int CWebRequestUtil::ReadInt(const cJSON* object, const char* name) {
    // Bounded to 32 bits, so the cast keeps the value as read.
    return static_cast<int>(
        ReadNumber(object, name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t CWebRequestUtil::ReadInt64(const cJSON* object, const char* name) {
    return ReadNumber(object, name, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

// Uids use the full unsigned 32-bit range. Callers store them as int, where 3000000000 becomes
// -1294967296; the bits are the same, so comparing two stored uids still works, but an order test
// such as "> 0" belongs on the unsigned value.
uint32_t CWebRequestUtil::ReadUid(const cJSON* object, const char* name) {
    return static_cast<uint32_t>(ReadNumber(object, name, 0, std::numeric_limits<uint32_t>::max()));
}

double CWebRequestUtil::ReadDouble(const cJSON* object, const char* name) {
    const cJSON* item = Member(object, name);
    // Only a JSON number counts: the text "12.5" gives 0.0, just like a missing member.
    return cJSON_IsNumber(item) ? item->valuedouble : 0.0;
}

std::string CWebRequestUtil::ReadText(const cJSON* object, const char* name) {
    const cJSON* item = Member(object, name);
    // A number is not turned into text; anything but a string gives an empty one.
    return cJSON_IsString(item) && item->valuestring != nullptr ? std::string(item->valuestring)
                                                                : std::string();
}

std::wstring CWebRequestUtil::ReadWText(const cJSON* object, const char* name) {
    return Utf8ToUnicode(ReadText(object, name));
}

// Accepts the number 0 or a text made only of zeros, so "0" and "000" succeed, while "", "200" and
// "0x" fail. The text is checked character by character because a plain conversion could also read
// a word as 0. A missing code is a failure.
bool CWebRequestUtil::IsCodeSuccess(const cJSON* root) {
    const cJSON* code = Member(root, "code");
    if (cJSON_IsNumber(code)) {
        return code->valuedouble == 0.0;
    }
    if (!cJSON_IsString(code) || code->valuestring == nullptr || code->valuestring[0] == '\0') {
        return false;
    }
    for (const char* p = code->valuestring; *p != '\0'; ++p) {
        if (*p != '0') {
            return false;  // another digit, or a word
        }
    }
    return true;
}

bool CWebRequestUtil::IsStateSuccess(const cJSON* root) {
    return ReadInt(root, "state") == 1;
}

// ---- enter lesson -----------------------------------------------------------

void CWebRequestUtil::OnGetLiveToken(int status, const char*, const char*, const char* text, int) {
    CLoginLogic* login = LiveSession();
    // Status 5 ends here without any report to the login logic.
    if (status == 5) {
        return;
    }
    CAnswer answer(status, text);
    // Covers a failed request, broken JSON and JSON that is not an object; all three are shown as
    // a network error with code 101.
    if (!cJSON_IsObject(answer.Root())) {
        Loglane::ErrorLog("CWebRequestUtil::OnGetLiveToken() failed, status:%d", status);
        if (login != nullptr) {
            login->OnEnterLessonResult(
                4, 101, SOUI::SApplication::ResolveText(L"@string/err_common_netError").c_str());
        }
        return;
    }
    // The service answered but refused: its own state and message go to the login logic, so the
    // user sees the service's reason.
    if (!answer.StateSuccess()) {
        int state = ReadInt(answer.Root(), "state");
        Loglane::ErrorLog("CWebRequestUtil::OnGetLiveToken() state:%d", state);
        if (login != nullptr) {
            login->OnEnterLessonResult(4, state, ReadWText(answer.Root(), "message").c_str());
        }
        return;
    }
    CDataCenter* data = LiveData();
    if (data == nullptr) {
        return;
    }
    const cJSON* lesson = answer.Data();
    const cJSON* rtc = Member(lesson, "rtc");
    int type = ReadInt(rtc, "type");
    // Set for every type, although only 0 and 1 have room settings to read below.
    data->SetMediaEngineType(type);
    if (type == 0) {
        RtcRoomInfo room;
        room.type = type;
        room.appId = ReadWText(rtc, "appId");
        room.token = ReadText(rtc, "token");
        room.roomId = ReadText(rtc, "roomId");
        data->SetRtcRoomInfo(room);
    } else if (type == 1) {
        CZegoRoomInfo zego;
        zego.nRole = 1;
        zego.nAppId = static_cast<uint32_t>(ReadInt(rtc, "appId"));
        zego.strAppSign = ReadText(rtc, "appSign");
        // The user id comes from the lesson object, not from "rtc" like the other settings, and
        // serves as the user name too.
        zego.strUserId = ReadText(lesson, "uid");
        zego.strUserName = zego.strUserId;
        zego.strRoomId = ReadText(rtc, "roomId");
        zego.strRoomName = ReadText(rtc, "roomName");
        zego.strLargeStream = ReadText(rtc, "largeStream");
        zego.strSmallStream = ReadText(rtc, "smallStream");
        CZegoConfig::GetInstance()->Set(zego);
    }
    const cJSON* signals = Member(lesson, "signals");
    // Each element becomes one signal entry; an answer without the array adds none.
    if (cJSON_IsArray(signals)) {
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, signals) {
            SignalInfo info;
            info.type = ReadInt(element, "type");
            info.appId = ReadWText(element, "appId");
            info.token = ReadText(element, "token");
            info.roomId = ReadText(element, "roomId");
            data->AddSignalInfo(info);
        }
    }
    CPluginPageInfoMgr* pages = data->GetPluginPageInfoMgr();
    const cJSON* pageList = Member(lesson, "intoLessonurls");
    // The list wins over the single address. A list that is present but empty still counts, so no
    // default page is made then; the single address is used only when the list is missing.
    if (pageList != nullptr) {
        pages->ParsePageInfo(pageList);
    } else {
        std::wstring url = ReadWText(lesson, "intoLessonurl");
        if (!url.empty()) {
            CPluginPageInfo page;
            page.isDefault = 1;
            page.showType = 0;
            page.order = 1;
            page.name = L"ZP";
            page.url = url;
            pages->AddPage(page);
        }
    }
    data->SetPptUrl(ReadWText(lesson, "ppturl").c_str());
    data->SetWhiteboardUrl(ReadWText(lesson, "whiteboardurl").c_str());
    data->SetLessonHourType(ReadWText(lesson, "lessonHourType").c_str());
    data->SetClassKey(ReadWText(lesson, "pkClass").c_str());
    data->SetStudentKeys(ReadWText(lesson, "pkStudents").c_str());
    if (lesson != nullptr) {
        // The lesson object has uid, teacher and students at the same level as the answer to
        // getClassMembers, so one parser serves both.
        ParseClassMembers(lesson);
        ParseCookieList(Member(lesson, "kestrinCookies"));
    }
    data->SetLessonHourKey(ReadWText(lesson, "pkLessonHour").c_str());
    if (login != nullptr) {
        // Comes last on purpose: by now the room settings, pages, members and cookies are stored
        // for whatever the login logic starts next.
        login->OnEnterLessonResult(3, 1, L"");
    }
}

// ---- rewards ----------------------------------------------------------------

void CWebRequestUtil::OnFindAllGiftByUser(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    const cJSON* list = Member(data, "giftList");
    if (!cJSON_IsArray(list)) {
        return;  // an answer without the list changes nothing
    }
    int useNum = ReadInt(data, "useNum");
    int maxNum = ReadInt(data, "maxNum");
    std::vector<int> ids;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list) {
        int id = ReadInt(element, "id");
        // The result is used without a null check, here and in the other handlers, so the call
        // with true has to yield an item even for an id not seen before.
        std::shared_ptr<GiftItemModel> gift = model->GetGiftItem(id, true);
        gift->SetId(id);
        FillItem(*gift, element);
        ids.push_back(gift->GetId());
    }
    // Counts and list are replaced together after the loop, and the one notice follows, so a
    // listener does not see new counts beside the old list. The order of the ids is the order of
    // the answer.
    model->SetGiftUseNum(useNum);
    model->SetGiftMaxNum(maxNum);
    model->SetGiftList(std::move(ids));
    model->Response_NotifyUpdateGiftList();
}

// Two passes: "allSkin" fills the items and sets the list, then "userSkin" marks those the user
// owns. The second list may be missing; the catalogue is still updated.
void CWebRequestUtil::OnFindAllSkin(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    const cJSON* all = Member(data, "allSkin");
    if (!cJSON_IsArray(all)) {
        return;
    }
    std::vector<int> ids;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, all) {
        int id = ReadInt(element, "id");
        std::shared_ptr<OrnamentItemModel> ornament = model->GetOrnamentItem(id, true);
        ornament->SetId(id);
        FillItem(*ornament, element);
        ids.push_back(ornament->GetId());
    }
    const cJSON* owned = Member(data, "userSkin");
    if (cJSON_IsArray(owned)) {
        cJSON_ArrayForEach(element, owned) {
            // Looks the item up by the same id, so the marks land on the item filled above. An
            // owned skin that "allSkin" lacks is marked but does not enter the list.
            std::shared_ptr<OrnamentItemModel> ornament =
                model->GetOrnamentItem(ReadInt(element, "id"), true);
            ornament->SetIsGot(true);
            // Of the use states only 2 means worn; an owned skin with any other state is marked as
            // not in use.
            ornament->SetIsUsing(ReadInt(element, "skinUseStatus") == 2);
        }
    }
    model->SetOrnamentList(std::move(ids));
    model->Response_NotifyUpdateOrnamentList();
}

void CWebRequestUtil::OnExcitingMyScore(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    // A missing or non-numeric count is stored as 0.0 and announced like any other.
    model->SetRemainCount(ReadDouble(answer.Data(), "remainCount"));
    model->Response_NotifyUpdateRemainCount();
}

// Sets what the local user wears now. Skin and medal are handled apart, so one may be set while
// the other is cleared.
void CWebRequestUtil::OnSkinDataClientInit(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    CDataCenter* center = LiveData();
    std::shared_ptr<CExcitationUserData> user = model->GetUserData(center != nullptr ? center->GetUid() : 0);
    const cJSON* data = answer.Data();

    const cJSON* skin = Member(data, "usingSkin");
    std::shared_ptr<OrnamentItemModel> ornament = user->GetCurrentOrnament();
    // All three members are needed: a skin with an id but no gifUrl is treated as no skin, and id
    // -1 stands for none.
    if (AllPresent(skin, {"skinName", "skinId", "gifUrl"})) {
        int id = ReadInt(skin, "skinId");
        user->SetCurrentOrnamentId(id);
        ornament->SetId(id);
        ornament->SetName(ReadWText(skin, "skinName"));
        ornament->SetGifUrl(ReadText(skin, "gifUrl"));
    } else {
        user->SetCurrentOrnamentId(-1);
        ornament->SetId(-1);
        ornament->SetName(L"");
        ornament->SetGifUrl("");
    }

    const cJSON* medalJson = Member(data, "usingMedal");
    std::shared_ptr<MedalItemModel> medal = user->GetCurrentMedal();
    // Same rule as for the skin; here the picture is named "littlePic".
    if (AllPresent(medalJson, {"medalName", "medalId", "littlePic"})) {
        int id = ReadInt(medalJson, "medalId");
        user->SetCurrentMedalId(id);
        medal->SetId(id);
        medal->SetName(ReadWText(medalJson, "medalName"));
        medal->SetPicUrl(ReadText(medalJson, "littlePic"));
    } else {
        user->SetCurrentMedalId(-1);
        medal->SetId(-1);
        medal->SetName(L"");
        medal->SetGifUrl("");
    }
    // Both notices go out even if nothing is worn, so that a view also learns that it has to clear
    // an item.
    model->Response_NotifyUpdateCurrentOrnament();
    model->Response_NotifyUpdateCurrentMedal();
}

// Reports failure as well as success, so whoever asked for the gift gets an answer either way. The
// model is tested first because both reports go through it.
void CWebRequestUtil::OnGiftById(int status, const char*, const char*, const char* text, int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    const cJSON* data = answer.Data();
    // FillItem would blank missing fields, so an incomplete answer is reported as a failure and
    // the stored gift stays as it was. userValue is the id that was asked for.
    if (!answer.CodeSuccess() || !AllPresent(data, {"id", "name", "price", "status", "picUrl", "gifUrl"})) {
        model->Response_NotifyUpdateGiftInfo(userValue, false);
        return;
    }
    std::shared_ptr<GiftItemModel> gift = model->GetGiftItem(ReadInt(data, "id"), true);
    FillItem(*gift, data);
    model->Response_NotifyUpdateGiftInfo(gift->GetId(), true);
}

void CWebRequestUtil::OnSkinById(int status, const char*, const char*, const char* text, int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    const cJSON* data = answer.Data();
    // The same demand as for a gift: all six fields or no change to the stored ornament.
    if (!answer.CodeSuccess() || !AllPresent(data, {"id", "name", "price", "status", "picUrl", "gifUrl"})) {
        model->Response_NotifyUpdateOrnamentInfo(userValue, false);
        return;
    }
    std::shared_ptr<OrnamentItemModel> ornament = model->GetOrnamentItem(ReadInt(data, "id"), true);
    FillItem(*ornament, data);
    model->Response_NotifyUpdateOrnamentInfo(ornament->GetId(), true);
}

void CWebRequestUtil::OnMedalById(int status, const char*, const char*, const char* text, int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    const cJSON* data = answer.Data();
    // A medal answer has no price or status to demand and names its picture "littlePic", where
    // FillItem reads "picUrl"; the fields are therefore set one by one.
    if (!answer.CodeSuccess() || !AllPresent(data, {"id", "name", "littlePic", "gifUrl"})) {
        model->Response_NotifyUpdateMedalInfo(userValue, false);
        return;
    }
    std::shared_ptr<MedalItemModel> medal = model->GetMedalItem(ReadInt(data, "id"), true);
    medal->SetName(ReadWText(data, "name"));
    medal->SetPicUrl(ReadText(data, "littlePic"));
    medal->SetGifUrl(ReadText(data, "gifUrl"));
    model->Response_NotifyUpdateMedalInfo(medal->GetId(), true);
}

// Unlike OnMedalById this one stays silent on failure. The request went out with an account medal
// id, but the answer's "medalId" is what the model is keyed by and what the notice carries.
void CWebRequestUtil::OnAccountMedalInfoById(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    if (!AllPresent(data, {"medalId", "medalName", "littlePic", "gifUrl", "useStatus"})) {
        return;
    }
    std::shared_ptr<MedalItemModel> medal = model->GetMedalItem(ReadInt(data, "medalId"), true);
    medal->SetStatus(ReadInt(data, "useStatus"));
    medal->SetName(ReadWText(data, "medalName"));
    medal->SetPicUrl(ReadText(data, "littlePic"));
    medal->SetGifUrl(ReadText(data, "gifUrl"));
    model->Response_NotifyGetNewMedal(medal->GetId());
}

void CWebRequestUtil::OnGiftBuyAndGive(int status, const char*, const char*, const char* text,
                                       int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    if (!answer.CodeSuccess()) {
        // The answer cannot be relied on to name the gift here, so the id from the request is
        // reported.
        model->Response_NotifyBuyAndGiveGift(userValue, false);
        return;
    }
    const cJSON* data = answer.Data();
    // The gift is nested one level down, while the two counts sit beside it in "data".
    const cJSON* giftJson = Member(data, "gift");
    int id = ReadInt(giftJson, "id");
    std::shared_ptr<GiftItemModel> gift = model->GetGiftItem(id, true);
    gift->SetId(id);
    FillItem(*gift, giftJson);
    // The counts are stored before the notice, so a listener that shows how many gifts are used
    // reads the new numbers.
    model->SetGiftUseNum(ReadInt(data, "useNum"));
    model->SetGiftMaxNum(ReadInt(data, "maxNum"));
    model->Response_NotifyBuyAndGiveGift(id, true);
}

void CWebRequestUtil::OnSkinBuyAndUse(int status, const char*, const char*, const char* text, int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    if (!answer.CodeSuccess()) {
        model->Response_NotifyBuyAndUseOrnament(userValue, false);
        return;
    }
    // Here "data" is the skin itself, not an object with the skin inside as in the gift purchase.
    const cJSON* data = answer.Data();
    int id = ReadInt(data, "id");
    std::shared_ptr<OrnamentItemModel> ornament = model->GetOrnamentItem(id, true);
    ornament->SetId(id);
    FillItem(*ornament, data);
    model->Response_NotifyBuyAndUseOrnament(ornament->GetId(), true);
}

void CWebRequestUtil::OnSkinUse(int status, const char*, const char*, const char* text, int userValue) {
    CExcitationDataManager* model = Rewards();
    if (model == nullptr) {
        return;
    }
    CAnswer answer(status, text);
    // "data" is a bare skin id here, so it is read from the root. The change counts only if that
    // id is the requested one: for skin 12, an answer of 12 is a success and 15 is reported as a
    // failure of 12.
    if (answer.CodeSuccess() && ReadInt(answer.Root(), "data") == userValue) {
        model->Response_NotifyUseOrnament(userValue, true);
    } else {
        model->Response_NotifyUseOrnament(userValue, false);
    }
}

void CWebRequestUtil::OnExcitingScoreReportUpload(int status, const char*, const char*, const char* text,
                                                  int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    // The score and its description are announced together or not at all.
    if (!AllPresent(data, {"addScore", "addScoreDesc"})) {
        return;
    }
    model->Response_NotifyReportExcitingScore(ReadDouble(data, "addScore"), ReadWText(data, "addScoreDesc"));
}

void CWebRequestUtil::OnAccountMedalSendForLesson(int status, const char*, const char*, const char* text,
                                                  int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    // Not every successful answer brings a medal; without an accountMedalId nothing is announced.
    // The notice carries the account medal id, not the medal's own id.
    if (IsPresent(data, "accountMedalId")) {
        model->Response_NotifySendLessonMedal(ReadInt(data, "accountMedalId"));
    }
}

void CWebRequestUtil::OnAccountMedalSendForGift(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    // Same rule as for the lesson medal, but with a notice of its own, so listeners can tell what
    // earned the medal.
    if (IsPresent(data, "accountMedalId")) {
        model->Response_NotifySendGiftMedal(ReadInt(data, "accountMedalId"));
    }
}

// ---- lesson and account -----------------------------------------------------

void CWebRequestUtil::OnUserEncry(int status, const char*, const char*, const char* text, int) {
    static const wchar_t kTimeout[] = L"网络超时";
    CAnswer answer(status, text);
    if (!answer.Parsed()) {
        // Code -1 goes with the fixed timeout text; it stands for every case in which no usable
        // answer came.
        PostClassInfo(-1, NewWideText(kTimeout));
        return;
    }
    std::wstring message = ReadWText(answer.Root(), "message");
    if (!answer.CodeSuccess()) {
        int code = ReadInt(answer.Root(), "code");
        // A posted 0 means success, so a failure must not be posted with 0. That is why an
        // unreadable code is turned into -1 here.
        if (code == 0) {
            // No code, or a word: no answer we can trust.
            PostClassInfo(-1, NewWideText(kTimeout));
        } else {
            PostClassInfo(code, NewWideText(message));
        }
        return;
    }
    const cJSON* data = answer.Data();
    std::string token = ReadText(data, "token");
    std::string secret = ReadText(data, "secret");
    // Checked before anything is stored: if either value is refused, neither is kept and the
    // credentials in use stay as they were.
    if (!IsHeaderSafe(token) || !IsHeaderSafe(secret)) {
        Loglane::ErrorLog("CWebRequestUtil::OnUserEncry() credentials refused");
        PostClassInfo(-1, NewWideText(kTimeout));
        return;
    }
    if (CDataCenter* center = LiveData()) {
        // BuildAuthHeader reads both values from here for the next request, the token from the
        // extra value.
        center->SetSecret(Utf8ToUnicode(secret).c_str());
        center->SetExtraValue(Utf8ToUnicode(token).c_str());
    }
    static std::atomic<bool> s_joinStep{false};
    // exchange returns the previous value, so only the first refresh in the process writes this
    // line, even if two handlers should run at once.
    if (!s_joinStep.exchange(true))
        Loglane::InfoLog("Join step: token refresh");
    // Posted after both credentials are stored, so the receiver can send requests with them at
    // once. Null stands for no message.
    PostClassInfo(0, nullptr);
}

void CWebRequestUtil::OnGetClassMembers(int status, const char*, const char*, const char* text,
                                        int userValue) {
    CAnswer answer(status, text);
    if (!answer.Parsed()) {
        return;
    }
    // A refused answer leaves the members alone, but the user is still announced below; only an
    // answer that cannot be parsed stops that.
    if (answer.StateSuccess()) {
        ParseClassMembers(answer.Data());
    }
    if (CLoginLogic* login = LiveSession()) {
        // userValue is the uid given to Request_GetClassMembers. The members are parsed first so
        // that the user can already be found by then.
        login->PostUserJoined(userValue);
    }
}

// Adds to the list and never removes: a user missing from this answer stays. It may run
// repeatedly, since known users are not added twice. Expects the object that holds uid, teacher
// and students directly.
void CWebRequestUtil::ParseClassMembers(const cJSON* members) {
    CDataCenter* center = LiveData();
    if (members == nullptr || center == nullptr) {
        return;
    }
    // Without a "uid" member the own uid is kept, not reset to 0.
    if (IsPresent(members, "uid")) {
        center->SetUid(static_cast<int>(ReadUid(members, "uid")));
    }
    const cJSON* teacher = Member(members, "teacher");
    uint32_t teacherUid = ReadUid(teacher, "uid");
    // Without a real teacher uid there is no teacher to add: a uid 0 would
    // stand for someone who is not there.
    if (teacherUid > 0 && center->FindUser(static_cast<int>(teacherUid)) == nullptr) {
        center->SetTeacherUid(static_cast<int>(teacherUid));
        CAgoraUser* user = new CAgoraUser(center->GetTeacherUid(), ReadWText(teacher, "name").c_str(), 1);
        center->AddUser(user);
        // Gives up the reference from new. This relies on AddUser having taken its own; without
        // the call the object would never be freed. The students below follow the same rule.
        user->Release();
    }
    const cJSON* students = Member(members, "students");
    if (!cJSON_IsArray(students)) {
        return;
    }
    int position = 0;
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, students) {
        // Counted before the check, so a skipped entry still uses up its place: if the second of
        // three students has no name, the others get the orders 1 and 3.
        ++position;
        if (!IsPresent(element, "uid") || !IsPresent(element, "name")) {
            continue;
        }
        int uid = static_cast<int>(ReadUid(element, "uid"));
        if (CAgoraUser* known = center->FindUser(uid)) {
            // A known user only gets the new place; the name and the object stay, so pointers
            // others hold remain good.
            known->SetOrder(position);
            continue;
        }
        CAgoraUser* user = new CAgoraUser(uid, ReadWText(element, "name").c_str(), 0);
        user->SetOrder(position);
        center->AddUser(user);
        user->Release();
    }
}

void CWebRequestUtil::ParseCookieList(const cJSON* list) {
    if (!cJSON_IsArray(list)) {
        return;
    }
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, list) {
        // A fresh record for each element, so every call carries one cookie with its own domain
        // and none from the element before.
        CookieInfo info;
        info.domain = ReadWText(element, "cookieDomain");
        info.cookies[ReadWText(element, "cookieKey")] = ReadWText(element, "cookieValue");
        SetCookiesSync(info);
    }
}

void CWebRequestUtil::OnGetIncentiveItemList(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    if (!answer.StateSuccess()) {
        return;
    }
    CExcitationAnimationList* catalogue = CExcitationAnimationList::GetInstance();
    const cJSON* animations = Member(answer.Data(), "animations");
    const cJSON* element = nullptr;
    if (cJSON_IsArray(animations)) {
        cJSON_ArrayForEach(element, animations) {
            // Only elements of type 1 with an id become catalogue items; others are passed over
            // without a log line.
            if (!IsPresent(element, "id") || !IsPresent(element, "type") || ReadInt(element, "type") != 1) {
                continue;
            }
            std::unique_ptr<UsIncentiveItem> item(new UsIncentiveItem());
            const cJSON* entry = nullptr;
            const cJSON* thumbnails = Member(element, "thumbnails");
            if (cJSON_IsArray(thumbnails)) {
                cJSON_ArrayForEach(entry, thumbnails) {
                    // Name and address are taken as a pair, so the two always belong together.
                    // With several complete entries the last one wins.
                    if (IsPresent(entry, "imageName") && IsPresent(entry, "url")) {
                        item->imageName = ReadWText(entry, "imageName");
                        item->imageUrl = ReadWText(entry, "url");
                    }
                }
            }
            const cJSON* animation = Member(element, "animation");
            if (cJSON_IsArray(animation)) {
                cJSON_ArrayForEach(entry, animation) {
                    // The doubled "n" is part of the key that is looked up; changing the spelling
                    // here would leave the animation name empty.
                    if (IsPresent(entry, "animationnNameApng") && IsPresent(entry, "urlApng")) {
                        item->animationName = ReadWText(entry, "animationnNameApng");
                        item->animationUrl = ReadWText(entry, "urlApng");
                    }
                }
            }
            item->id = ReadInt(element, "id");
            // The names become files in the catalogue folder.
            if (!IsPlainFileName(item->imageName) || !IsPlainFileName(item->animationName)) {
                Loglane::ErrorLog(
                    "CWebRequestUtil::OnGetIncentiveItemList() id:%d: not a plain file name, skipped",
                    item->id);
                // The unique_ptr frees the half-filled item on this way out.
                continue;
            }
            item->type = 1;
            item->rewardCount = 0;
            // Checked after the name test, since the name is used to look for a file. The flags
            // record what the catalogue already has on disk.
            item->imagePresent = catalogue->IsFileCached(item->imageName) ? 1 : 0;
            item->animationPresent = catalogue->IsFileCached(item->animationName) ? 1 : 0;
            // release hands the item over to the catalogue, which owns it from here on.
            catalogue->AddAnimation(item.release());
        }
    }
    SControlCenter* center = SControlCenter::GetInstance();
    if (center != nullptr && center->GetUILogic() != nullptr) {
        // Sent once after the whole list, and also when the answer had no animations. 13 is the
        // value of UINCMD_START_WORKER.
        center->GetUILogic()->OnCommand(13, 0, 0);
    }
}

void CWebRequestUtil::OnGetOssConfig(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    if (!answer.StateSuccess()) {
        return;
    }
    CLogUpLoadLauncher* launcher = CLogUpLoadLauncher::GetInstance();
    launcher->SetLogParam(ReadWText(answer.Data(), "ossConfig"));
    // The log settings are set even without a data center; only the user key and the prefix depend
    // on it.
    if (CDataCenter* center = LiveData()) {
        launcher->SetUserKey(center->GetUserKey());
        launcher->SetLogPrefix(center->GetLogFilePrefix());
    }
}

void CWebRequestUtil::OnTeacherOwnerClassConf(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    if (!answer.CodeSuccess()) {
        return;
    }
    const cJSON* data = answer.Data();
    // The service's time stands at the root of the answer, the lesson's times inside "data".
    if (!IsPresent(answer.Root(), "timestamp") || !AllPresent(data, {"lessonStartTime", "bell"})) {
        return;
    }
    // "Now" is the service's clock, like the start time, so a wrong clock on this computer does
    // not shift the bell.
    int64_t now = ReadInt64(answer.Root(), "timestamp");
    int64_t start = ReadInt64(data, "lessonStartTime");
    int64_t bellMs = MinutesToMs(ReadInt64(data, "bell"));
    // Refused before the timer is touched, so an unusable answer leaves a running bell timer as it
    // is.
    if (now <= 0 || start <= 0 || bellMs <= 0) {
        return;
    }
    if (CLoginLogic* login = LiveSession()) {
        // Stopped first so that a repeated answer replaces the timer. If "bell" is 5 and the
        // lesson began 60000 ms ago, 300000 - 60000 = 240000 ms remain; once the moment has passed
        // the delay is 0.
        login->StopBellTimer();
        login->StartBellTimer(SaturatedDelay(start, bellMs, now));
    }
}

// Reads two independent groups of settings: the encouragement timer and the largest screen share
// size. An answer that lacks one group still applies the other.
void CWebRequestUtil::OnStudentOwnerClassConf(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    if (!answer.CodeSuccess()) {
        return;
    }
    const cJSON* data = answer.Data();
    if (IsPresent(answer.Root(), "timestamp") && AllPresent(data, {"lessonStartTime", "encourageTime"})) {
        int64_t now = ReadInt64(answer.Root(), "timestamp");
        int64_t start = ReadInt64(data, "lessonStartTime");
        int64_t encourageMs = MinutesToMs(ReadInt64(data, "encourageTime"));
        CLoginLogic* login = LiveSession();
        if (now > 0 && start > 0 && encourageMs > 0 && login != nullptr) {
            // Stopped even when the rewards turn out to be closed, so a timer from an earlier
            // answer does not go on running.
            login->StopEncourageTimer();
            CExcitationDataManager* model = Rewards();
            // The switch is looked at only now; if it opens later, nothing in this handler starts
            // the timer afterwards.
            if (model != nullptr && model->IsExcitationOpen()) {
                login->StartEncourageTimer(SaturatedDelay(start, encourageMs, now));
            }
        }
    }
    if (AllPresent(data, {"maxScreenShareEncodingWidth", "maxScreenShareEncodingHeight"})) {
        int width = ReadInt(data, "maxScreenShareEncodingWidth");
        int height = ReadInt(data, "maxScreenShareEncodingHeight");
        CDataCenter* center = LiveData();
        // Width and height are taken only as a pair and only when both are positive; otherwise the
        // former limit stays.
        if (width > 0 && height > 0 && center != nullptr) {
            center->SetMaxScreenShareWidth(width);
            center->SetMaxScreenShareHeight(height);
        }
    }
}

void CWebRequestUtil::OnStudentConf(int status, const char*, const char*, const char* text, int) {
    CAnswer answer(status, text);
    CExcitationDataManager* model = Rewards();
    if (!answer.CodeSuccess() || model == nullptr) {
        return;
    }
    const cJSON* data = answer.Data();
    // Without the member the former switch stays and no notice goes out, so a short answer does
    // not close the rewards.
    if (!IsPresent(data, "isOpenExcited")) {
        return;
    }
    // Any value other than 1 closes the rewards. The flags are set before the notice, so listeners
    // read the new state.
    bool open = ReadInt(data, "isOpenExcited") == 1;
    model->SetOpenFlags(open ? 15 : 0);
    model->Response_NotifyExcitationOpenStatus(open);
}

void CWebRequestUtil::OnAddIncentiveRecord(int status, const char*, const char*, const char* text, int) {
    // The service records the reward; nothing comes back that the client uses.
    CAnswer answer(status, text);
}

void CWebRequestUtil::OnQuitClassRoom(int, const char*, const char*, const char*, int) {
    // Any outcome ends the session's wait for it.
    if (CLoginLogic* login = LiveSession()) {
        login->OnQuitClassRoomDone();
    }
}

// Nothing is done with the answer. The entry still has a use: with a handler present,
// DispatchUploadResponse logs the path, status and length.
void CWebRequestUtil::OnStartLesson(int, const char*, const char*, const char*, int) {}
