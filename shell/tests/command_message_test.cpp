// The streaming reader of the page's command messages.
#include "commands/command_message.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::shell {
namespace {

TEST(CommandMessageTest, ReadsNameAndArgumentsInOrder) {
  const auto m = ReadCommandMessage(
      R"( {"cmd":"recover_private_key","args":{"shard1":"a b\n\u4e2d\ud83d\ude00\"\\\/",)"
      R"("n":-1.5e+3,"o":{"x":[1,{"y":null}]},"t":true,"shard1":"last"},"extra":[]} )");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->name, "recover_private_key");
  // Both shard1 members are kept, so the five entries are shard1, n, o, t and shard1 again;
  // FindArg settles which one counts.
  ASSERT_EQ(m->args.size(), 5u);
  EXPECT_EQ(m->args[0].text, "a b\n\xE4\xB8\xAD\xF0\x9F\x98\x80\"\\/");
  for (int i : {1, 2, 3}) EXPECT_FALSE(m->args[i].is_string) << m->args[i].key;
  const CommandArg* last = FindArg(*m, "shard1");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->text, "last") << "of repeated members the last counts";
  EXPECT_EQ(FindArg(*m, "missing"), nullptr);
}

// In the second text the later args, 3, also discards the member a read from the earlier object.
TEST(CommandMessageTest, ArgsThatAreNotAnObjectCountAsNone) {
  for (const char* text : {R"({"cmd":"v","args":[1]})", R"({"args":{"a":"b"},"cmd":"v","args":3})",
                           R"({"cmd":"v"})"}) {
    const auto m = ReadCommandMessage(text);
    ASSERT_TRUE(m.has_value()) << text;
    EXPECT_TRUE(m->args.empty()) << text;
  }
}

TEST(CommandMessageTest, RefusesWhatIsNotOneWellFormedObjectWithAName) {
  // The brackets balance, so only the nesting depth can get this text refused.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // A repeated cmd follows its last value too: null after "v" leaves the message without a name.
  const std::string refused[] = {
      "",
      "[]",
      R"({"args":{}})",
      R"({"cmd":1})",
      R"({"cmd":"v","cmd":null})",
      R"({"cmd":"v")",
      R"({"cmd":"v"} x)",
      R"({"cmd":"v",})",
      R"({"cmd":"v","args":{"a":"\ud800"}})",  // lone surrogate
      R"({"cmd":"v","args":{"a":"\udc00\ud800"}})",
      R"({"cmd":"v","args":{"a":"\x"}})",
      R"({"cmd":"v","args":{"a":01}})",
      R"({"cmd":"v","args":{"a":1.}})",
      R"({"cmd":"v","args":{"a":tru}})",
      "{\"cmd\":\"v\",\"args\":{\"a\":\"tab\there\"}}",  // raw control character
      "{\"cmd\":\"v\xFF\"}",                             // not UTF-8
      R"({"cmd":"v","args":{"a":)" + deep + "}}",
  };
  for (const std::string& text : refused) EXPECT_FALSE(ReadCommandMessage(text)) << text;
  // Together with the 300 levels refused above, this places the depth limit between the two
  // without fixing its exact value.
  const std::string shallow = std::string(200, '[') + std::string(200, ']');
  EXPECT_TRUE(ReadCommandMessage(R"({"cmd":"v","args":{"a":)" + shallow + "}}"));
}

}  // namespace
}  // namespace kestrune::shell
