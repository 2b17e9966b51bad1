#include "CTeacherExcitationIni.h"

#include <strings.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "CExcitationAnimationList.h"
#include "CFileReplacer.h"
#include "CIniHelper.h"
#include "Loglane.h"
#include "StringHelper.h"

CTeacherExcitationIni* CTeacherExcitationIni::GetInstance() {
    static CTeacherExcitationIni* instance = new CTeacherExcitationIni();
    return instance;
}

std::wstring CTeacherExcitationIni::GetIniPath() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_path.empty()) {
            return m_path;
        }
    }
    // The catalogue takes its own lock, and holds it while it reads this
    // file: never ask it under ours.
    std::wstring path = CExcitationAnimationList::GetInstance()->GetFolder() + L"Teacher_ExcitationList.ini";
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_path.empty()) {
        m_path = path;
    }
    return m_path;
}

int CTeacherExcitationIni::GetInt(const std::wstring& key, const std::wstring& section) {
    int value = CIniHelper::GetInt(GetIniPath(), key, section);
    return value > 0 ? value : 0;
}

bool CTeacherExcitationIni::GetString(const std::wstring& key, const std::wstring& section,
                                      std::wstring& value) {
    return CIniHelper::GetString(GetIniPath(), key, value, section);
}

void CTeacherExcitationIni::Increment(const std::wstring& key, const std::wstring& section) {
    // The file is the user's to edit: a count already at the top stays
    // there instead of wrapping to a count that reads back as nothing.
    int value = GetInt(key, section);
    if (value == std::numeric_limits<int>::max()) {
        Loglane::ErrorLog("CTeacherExcitationIni::Increment() [%s] %s: the count is at its top, kept",
                          UnicodeToUtf8(section).c_str(), UnicodeToUtf8(key).c_str());
    } else {
        ++value;
    }
    if (!CIniHelper::WriteString(GetIniPath(), key, std::to_wstring(value), section)) {
        Loglane::ErrorLog("CTeacherExcitationIni::Increment() [%s] %s: cannot write the list file",
                          UnicodeToUtf8(section).c_str(), UnicodeToUtf8(key).c_str());
    }
}

void CTeacherExcitationIni::_WriteLessonId(const std::wstring& path, const std::wstring& lessonId) {
    // The file starts anew holding only the lesson's section, written whole
    // in one step: a crash midway leaves the earlier file, never an empty or
    // half one. A line break would make the id a second line of the file.
    std::string id = UnicodeToUtf8(lessonId);
    if (id.find_first_of("\r\n") != std::string::npos ||
        !ReplaceFileWhole(path, "[LessionId]\nID=" + id + "\n", 0666)) {
        Loglane::ErrorLog("CTeacherExcitationIni::InitForLesson() cannot write %s",
                          UnicodeToUtf8(path).c_str());
    }
}

void CTeacherExcitationIni::InitForLesson(const std::wstring& lessonId) {
    std::wstring path = GetIniPath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        _WriteLessonId(path, lessonId);
        return;
    }
    std::wstring stored;
    bool known = CIniHelper::GetString(path, L"ID", stored, L"LessionId");
    if (known && strcasecmp(UnicodeToUtf8(stored).c_str(), UnicodeToUtf8(lessonId).c_str()) == 0) {
        return;
    }
    std::wstring old = path + L".tmp";
    std::filesystem::remove(old, error);
    std::filesystem::rename(path, old, error);
    if (error) {
        Loglane::ErrorLog("CTeacherExcitationIni::InitForLesson() cannot keep the old list: %s",
                          error.message().c_str());
    }
    _WriteLessonId(path, lessonId);
}
