#include "quillbox/mailusers.h"

#include <gtest/gtest.h>

#include <string>

#include "records/names.h"

namespace qb {
namespace {

std::string nameOf(int i) {
  return "User " + std::to_string(i * 7919 % 3001);
}

// Enough users to make the table grow several times; each found in another case,
// all of them in compareNames order, and still so after one is removed.
TEST(MailUsers, ManyUsersFoundInAnyCaseInOrderAndAfterARemoval) {
  MailUsers users;
  for (int i = 0; i < 3000; ++i)
    users.add(nameOf(i)).mail.append({1, static_cast<uint16_t>(i), 0});
  EXPECT_EQ(users.size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    std::string shouted = nameOf(i);
    for (char& c : shouted)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const MailUser* user = users.find(shouted);
    ASSERT_TRUE(user) << shouted;
    EXPECT_EQ(user->name.text(), nameOf(i));
    EXPECT_EQ(user->mail.entries.front().number, i);
  }
  EXPECT_FALSE(users.find("User 3001"));

  users.remove("user " + nameOf(1500).substr(5));
  EXPECT_EQ(users.size(), 2999u);
  EXPECT_FALSE(users.find(nameOf(1500)));
  auto order = users.inOrder();
  ASSERT_EQ(order.size(), 2999u);
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(compareNames(order[i - 1]->name.text(), order[i]->name.text()), 0);
  for (int i = 0; i < 3000; ++i)
    EXPECT_EQ(users.find(nameOf(i)) != nullptr, i != 1500) << i;
}

std::vector<UserName> indexOf(const std::vector<std::string>& names) {
  std::vector<UserName> index;
  for (const std::string& name : names)
    index.emplace_back().set(name);
  return index;
}

std::vector<std::string> namesInOrder(const MailUsers& users) {
  std::vector<std::string> names;
  for (const MailUser* user : users.inOrder())
    names.emplace_back(user->name.text());
  return names;
}

// The index's users and names outside it (a USERBASE.CTL of another user file) stand
// together in compareNames order, each spelled as first recorded, and stay found
// after removals of either kind; an index out of order still gives that order.
TEST(MailUsers, TheIndexsUsersAndOthersTogether) {
  for (bool sorted : {true, false}) {
    SCOPED_TRACE(sorted ? "sorted index" : "index out of order");
    std::vector<UserName> index =
        sorted ? indexOf({"_Sysop", "Ada", "ada", "Bob", "Mary Major", "Zed"})
               : indexOf({"Zed", "Bob", "_Sysop", "Mary Major", "Ada"});
    MailUsers users;
    users.useIndex(index);
    EXPECT_TRUE(MailUsers::isIndexed(users.match("ADA")));
    EXPECT_FALSE(MailUsers::isIndexed(users.match("Adam")));
    EXPECT_FALSE(users.find("BOB")); // a user, but no record yet
    for (const char* name : {"zed", "Carl", "BOB", "ADA", "aaron", "\x90mile"})
      users.add(name).mail.append({1, 1, 0});
    EXPECT_TRUE(MailUsers::isIndexed(users.match("Zed")));
    EXPECT_FALSE(MailUsers::isIndexed(users.match("carl")));
    EXPECT_EQ(namesInOrder(users), (std::vector<std::string>{"aaron", "ADA", "BOB",
                                                             "Carl", "zed", "\x90mile"}));
    users.remove("Ada");
    users.remove("CARL");
    EXPECT_FALSE(users.find("ada"));
    EXPECT_FALSE(users.find("carl"));
    EXPECT_TRUE(MailUsers::isIndexed(users.match("ada")));
    EXPECT_EQ(namesInOrder(users),
              (std::vector<std::string>{"aaron", "BOB", "zed", "\x90mile"}));
    for (const char* name : {"Aaron", "bob", "ZED", "\x90MILE"})
      EXPECT_TRUE(users.find(name)) << name;
    users.add("Ada").mail.append({1, 2, 0});
    EXPECT_EQ(users.find("ADA")->mail.entries.front().number, 2);
  }
}

} // namespace
} // namespace qb
