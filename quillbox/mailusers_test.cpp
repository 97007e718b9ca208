#include "quillbox/mailusers.h"

#include <gtest/gtest.h>

#include <string>

#include "common/names.h"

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
    EXPECT_EQ(user->name, nameOf(i));
    EXPECT_EQ(user->mail.entries.front().number, i);
  }
  EXPECT_FALSE(users.find("User 3001"));

  users.remove("user " + nameOf(1500).substr(5));
  EXPECT_EQ(users.size(), 2999u);
  EXPECT_FALSE(users.find(nameOf(1500)));
  auto order = users.inOrder();
  ASSERT_EQ(order.size(), 2999u);
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_LT(compareNames(order[i - 1]->name, order[i]->name), 0);
  for (int i = 0; i < 3000; ++i)
    EXPECT_EQ(users.find(nameOf(i)) != nullptr, i != 1500) << i;
}

} // namespace
} // namespace qb
