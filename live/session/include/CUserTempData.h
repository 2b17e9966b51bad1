// The per-lesson data kept between two runs of the live client: the
// exercise that the teacher last published in a lesson, so that a teacher
// who enters the same lesson again finds it in place. An encrypted local
// data file ("temp.dat").
#pragma once

#include <string>

#include "CLocalData.h"

class CUserTempData : public CLocalData {
public:
    struct PracticeInfo {
        int pId = 0;
        std::wstring lessonID;
        std::wstring pTime;
        std::wstring pContent;
    };

    CUserTempData() = default;
    ~CUserTempData() override = default;

    PracticeInfo* GetPracticeInfo() { return &m_practice; }

protected:
    bool _ParseUserData(const char* text) override;
    bool _PackUserData(char** text) override;

private:
    PracticeInfo m_practice;
};
