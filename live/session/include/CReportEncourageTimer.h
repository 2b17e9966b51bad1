// The lesson's score report: when its interval elapses the rewards model
// reports the students' scores to the service.
#pragma once

#include "CAbstractTimer.h"

class CReportEncourageTimer : public CAbstractTimer {
public:
    CReportEncourageTimer() = default;
    ~CReportEncourageTimer() override;

    void DoAction() override;
};
