// The argument record of a share-one-student command, passed by address as
// the second argument of the mutex command 6.
#pragma once

struct SCmdParam {
    // 1 the student's code window, 2 the student's desktop.
    int first = 1;
    // The student's uid.
    int second = 0;
};
