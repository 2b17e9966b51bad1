// The score report of a student's lesson: when the class settings' moment
// comes, reports the lesson's score and asks for the lesson medal. The
// answers go through the rewards model's observers.
#pragma once

#include "CAbstractTimer.h"

class CReportEncourageTimer : public CAbstractTimer {
public:
    CReportEncourageTimer() = default;
    ~CReportEncourageTimer() override;

    void DoAction() override;
};
