// The role logic: what the user's identity (student, teacher, assistant) does
// with classroom commands and messages. One object per lesson, chosen by the
// identity on the command line.
#pragma once

class CUILogic {
public:
    CUILogic() = default;
    virtual ~CUILogic() = default;

    // 0 student, 1 teacher, 2 assistant.
    virtual int GetRole() const = 0;
};
