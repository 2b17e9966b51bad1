// The lesson service's side of the student's schedule page ("home.html"):
// the lesson it lists and whether that student's live client is in it
// (entered and not quit since). The page asks for the lesson until it is,
// as a student who clicks "enter" again while nothing seems to happen.
#include <cJSON.h>

#include <memory>

#include "CLessonService.h"
#include "LessonServiceJson.h"

namespace kestest {

bool CLessonService::HasEntered(const std::string& role) const {
    std::lock_guard<std::mutex> guard(m_enteredLock);
    return m_entered.count(role) != 0;
}

void CLessonService::_NoteEntered(const std::string& path, const LessonParticipant& who) {
    // The live client asks for its class configuration as it enters, and
    // says it quit the class room as it leaves: then the schedule page asks
    // for the lesson again, as a student does who comes back to it.
    std::lock_guard<std::mutex> guard(m_enteredLock);
    if (path == "/student/owner/classConf" || path == "/teacher/owner/classConf") {
        m_entered.insert(who.role);
    } else if (path == "/AG/quitClassRoom") {
        m_entered.erase(who.role);
    }
}

void CLessonService::_RegisterSchedule(httplib::Server& server) {
    server.Get("/schedule/lesson", [this](const httplib::Request& request, httplib::Response& response) {
        std::string role = request.get_param_value("who");
        bool known = false;
        for (const LessonParticipant& who : m_people) {
            known = known || who.role == role;
        }
        cJSON* root = cJSON_CreateObject();
        if (!known) {
            response.status = 404;
            cJSON_AddNumberToObject(root, "code", 404);
            cJSON_AddStringToObject(root, "message", "unknown participant");
        } else {
            cJSON_AddNumberToObject(root, "code", 0);
            cJSON* data = cJSON_AddObjectToObject(root, "data");
            cJSON_AddStringToObject(data, "lessonId", m_lessonId.c_str());
            cJSON_AddStringToObject(data, "lessonName", m_lessonName.c_str());
            cJSON_AddBoolToObject(data, "entered", HasEntered(role));
        }
        response.set_content(PrintAndFree(root), "application/json; charset=utf-8");
    });
}

}  // namespace kestest
