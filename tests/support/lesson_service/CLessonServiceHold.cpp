// The lesson service's hold on the main client's login answers: a test that
// needs a login to stay unanswered (a time-out, a second click while one
// waits, a shut-down during a login) blocks here until it lets go.
#include "CLessonService.h"

namespace kestest {

void CLessonService::_HoldLogin(const std::string& path) {
    static const char* const kLoginPaths[] = {"/api/user/login", "/api/user/tokenLogin", "/user/autoLogin",
                                              "/api/teacher/t/v1.0/login",
                                              "/api/teacher/t/v1.0/validateLogin"};
    if (!m_options.loginHold) {
        return;
    }
    for (const char* login : kLoginPaths) {
        if (path == login) {
            m_options.loginHold(path);
            return;
        }
    }
}

}  // namespace kestest
