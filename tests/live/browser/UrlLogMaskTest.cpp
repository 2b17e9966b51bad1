// Addresses as the browser windows log them: credential values of the query
// and the fragment, and a password before the host, are hidden; the rest of
// the address stays as it was.
#include <gtest/gtest.h>

#include "UrlLogMask.h"

TEST(UrlLogMask, HidesCredentialValuesAndKeepsTheRest) {
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"https://web.kestrin.test/desktop/schlist.html?t=abc123&roleType=1",
         "https://web.kestrin.test/desktop/schlist.html?t=***&roleType=1"},
        {"http://h/p?who=student1&token=x&nLocalStep3=1", "http://h/p?who=student1&token=***&nLocalStep3=1"},
        {"http://h/p?appSecret=s&refreshToken=r&Sign=z&apiKey=k&password=p&pwd=q&auth=a&ticket=c",
         "http://h/"
         "p?appSecret=***&refreshToken=***&Sign=***&apiKey=***&password=***&pwd=***&auth=***&ticket=***"},
        {"http://h/#/route?token=abc&x=1", "http://h/#/route?token=***&x=1"},
        {"http://user:hunter2@h:80/p?q=1", "http://user:***@h:80/p?q=1"},
        // Nothing to hide: kept byte for byte, empty values and bare keys too.
        {"http://h/p?lessonId=10001&name=a%20b&token=&flag",
         "http://h/p?lessonId=10001&name=a%20b&token=&flag"},
        {"http://user@h/p", "http://user@h/p"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"http://h/p?&&=&token==x;sign=y", "http://h/p?&&=&token=***;sign=***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KESTRIN::MaskUrlForLog(c.url), c.logged) << c.url;
    }
}
