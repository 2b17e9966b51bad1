// The teacher's list file "Teacher_ExcitationList.ini" in the catalogue
// folder: per student uid the total ("nCount") and per animation id the
// number of rewards in the current lesson, whose id is "ID" of section
// "LessionId". Counts survive a restart of the client within the lesson.
#pragma once

#include <mutex>
#include <string>

class CTeacherExcitationIni {
public:
    static CTeacherExcitationIni* GetInstance();

    std::wstring GetIniPath();
    // 0 when the key is missing.
    int GetInt(const std::wstring& key, const std::wstring& section);
    // False when the key is missing.
    bool GetString(const std::wstring& key, const std::wstring& section, std::wstring& value);
    void Increment(const std::wstring& key, const std::wstring& section);
    // Keeps the file of the same lesson; another lesson's file (or one
    // without a lesson id) moves to the ".tmp" name and a new file starts.
    void InitForLesson(const std::wstring& lessonId);

private:
    CTeacherExcitationIni() = default;
    void _WriteLessonId(const std::wstring& path, const std::wstring& lessonId);

    std::mutex m_lock;
    std::wstring m_path;
};
