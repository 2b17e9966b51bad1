// Ids become single topic levels that cannot widen the ACL, and come back
// whole.
#include <gtest/gtest.h>

#include "RtcNetNames.h"

using namespace KesRtcNet;

TEST(RtcNetNamesTest, IdsRoundTripAndNeverAddALevelOrWildcard) {
    // "%41" must come back as those three characters: left unescaped by Encode, it would decode to
    // "A".
    const char* ids[] = {"plain-id_09", "a/b", "+", "#", "a.b", "\xe4\xbd\xa0\xe5\xa5\xbd", "%41", "", "x y"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        std::string level = Encode(id);
        EXPECT_EQ(level.find_first_of("/+#. "), std::string::npos);
        std::string back;
        ASSERT_TRUE(Decode(level, back));
        EXPECT_EQ(back, id);
    }
    std::string out;
    // A cut escape, digits that are not hex, and raw separators that Encode would have escaped.
    for (const char* bad : {"%4", "%zz", "a/b", "a.b", "%"}) {
        EXPECT_FALSE(Decode(bad, out)) << bad;
    }
}

TEST(RtcNetNamesTest, UserNameParsesBackOnlyInItsOwnForm) {
    Account account{kServiceAgoraRtc, "app.1/+", "42#"};
    std::string user = account.UserName();
    // Dots inside a part are escaped, so just the two separating dots remain for FromUserName to
    // split at.
    EXPECT_EQ(user, "a.app%2E1%2F%2B.42%23");
    Account back;
    ASSERT_TRUE(Account::FromUserName(user, back));
    EXPECT_EQ(back.service, 'a');
    EXPECT_EQ(back.app, "app.1/+");
    EXPECT_EQ(back.account, "42#");
    // Wrong part counts, a two-letter service and a broken escape.
    for (const char* bad : {"kes-admin", "a.b", "ab.c.d", "a.b.c.d", "a.b.%G0"}) {
        EXPECT_FALSE(Account::FromUserName(bad, back)) << bad;
    }
    // The user name is already encoded and goes in unchanged.
    EXPECT_EQ(RoomTopic(account, "r/1", 'p', user), "kes/a.app%2E1%2F%2B/r.r%2F1/p/" + user);
}
