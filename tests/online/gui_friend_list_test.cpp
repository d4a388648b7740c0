// The friend id the search takes: exactly 8 characters that read as a decimal number above
// 100, leading zeros allowed.

#include "online/gui_friend_list.h"

#include <gtest/gtest.h>

namespace {

TEST(FriendIdTest, EightDecimalDigitsAbove100AreTaken) {
    struct Case {
        const char* typed;
        bool taken;
    } cases[] = {
        {"10000001", true},  {"99999999", true},          {"00000101", true},   {"00000100", false},
        {"00000000", false}, {"1000000", false},          {"100000001", false}, {"", false},
        {"1234567a", false}, {"-1234567", false},         {"+1234567", false},  {" 1234567", false},
        {"1234 567", false}, {"１２３４５６７８", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(online::GUIFriendList::IsValidFriendId(c.typed), c.taken) << c.typed;
}

}  // namespace
