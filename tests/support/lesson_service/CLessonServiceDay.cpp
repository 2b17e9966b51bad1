// The student's day on one machine: what the service answers beyond the
// lesson itself so that Kestrin's device check runs against it, with the
// recognition services' stand-ins of its own.
#include <cJSON.h>

#include <fstream>
#include <memory>

#include "CLessonService.h"
#include "LessonServiceJson.h"

namespace kestest {

namespace {

int StateOf(const cJSON* check, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(check, key);
    const cJSON* state = cJSON_GetObjectItemCaseSensitive(item, "state");
    return cJSON_IsNumber(state) ? state->valueint : -1;
}

}  // namespace

void CLessonService::_RegisterDay(httplib::Server& server) {
    // The recognition services, answering as the speech tests' stand-in
    // does: the recorded words are "你好", and the picture holds one face.
    server.Post("/cloud/asr", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"status":20000000,"result":"你好"})", "application/json; charset=utf-8");
        _Log("cloud asr 200");
    });
    server.Post("/cloud/face", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"errno":0,"face_num":1})", "application/json; charset=utf-8");
        _Log("cloud face 200");
    });
}

std::string CLessonService::_DaySpeechConfig() {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", 0);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddStringToObject(data, "CurrentConfing", "1");
    cJSON* ali = cJSON_AddObjectToObject(data, "AliConfigdata");
    cJSON_AddStringToObject(ali, "AppKey", "kes-day-key");
    cJSON_AddStringToObject(ali, "AppToken", "kes-day-token");
    cJSON_AddStringToObject(ali, "Url", (_BaseUrl() + "/cloud/asr").c_str());
    return PrintAndFree(root);
}

std::string CLessonService::_DayFaceConfig() {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", 0);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "CurrentConfing", 1);
    cJSON* ali = cJSON_AddObjectToObject(data, "AliConfigdata");
    cJSON_AddStringToObject(ali, "AccessKeyId", "kes-day-id");
    cJSON_AddStringToObject(ali, "AccessKeySecret", "kes-day-secret");
    cJSON_AddStringToObject(ali, "path", "/cloud/face");
    cJSON_AddNumberToObject(ali, "timestamp", 1700000000000.0);
    cJSON_AddStringToObject(ali, "Url", (_BaseUrl() + "/cloud/face").c_str());
    return PrintAndFree(root);
}

bool CLessonService::WriteLogins(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    for (const LessonParticipant& who : m_people) {
        if (who.identity == 0) {
            out << who.role << " " << who.phone << " " << who.password << "\n";
        }
    }
    return static_cast<bool>(out.flush());
}

void CLessonService::_LogDeviceReport(const std::string& role, const std::string& body) {
    std::unique_ptr<cJSON, void (*)(cJSON*)> report(cJSON_ParseWithLength(body.data(), body.size()),
                                                    &cJSON_Delete);
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(report.get(), "checkResult");
    const cJSON* check = cJSON_GetObjectItemCaseSensitive(report.get(), "deviceCheck");
    const cJSON* network = cJSON_GetObjectItemCaseSensitive(check, "network");
    const cJSON* quality = cJSON_GetObjectItemCaseSensitive(network, "quality");
    _Log("device report " + role + " checkResult " +
         std::to_string(cJSON_IsNumber(result) ? result->valueint : -1) + " speaker " +
         std::to_string(StateOf(check, "speaker")) + " camera " + std::to_string(StateOf(check, "camera")) +
         " microphone " + std::to_string(StateOf(check, "microphone")) + " network " +
         std::to_string(StateOf(check, "network")) + " quality " +
         std::to_string(cJSON_IsNumber(quality) ? quality->valueint : -1));
}

}  // namespace kestest
