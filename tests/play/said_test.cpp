// What a screen reader is told as a game goes on (the protocol's `said`, the page's live region): the
// question with its options once they can be answered, the verdict with the prize, the countdown at 10
// and 5, time over, the poll's shares and the friend's answer.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "play/flow_session.h"

namespace {

using flowtest::FlowGame;
using testjson::Json;

// Asks the game for its `said` lines and copies them out in order. The tests expect each call to
// return only what was said since the call before, so a call whose result is dropped clears
// earlier lines.
std::vector<std::string> said(FlowGame& f) {
  std::vector<std::string> out;
  const Json reply = f.g.cmd("said");
  for (const Json& l : reply["lines"].items()) out.push_back(l.str());
  return out;
}

// Builds the expected line from the question bank, not from the screen: the number, the text, then
// " A: ...." to " D: ....", each option closed by a full stop.
std::string questionLine(FlowGame& f) {
  std::string s = "Question " + std::to_string(f.question()) + ". " + f.bankQuestion();
  for (int k = 0; k < 4; ++k) s += " " + std::string(1, static_cast<char>('A' + k)) + ": " + f.bankOption(k) + ".";
  return s;
}

TEST(Said, TheQuestionWithItsOptionsOnceTheyCanBeAnsweredThenTheVerdictAndPrize) {
  FlowGame f;
  f.at(flowtest::kAnswerable - 0.1);
  EXPECT_TRUE(said(f).empty()) << "nothing before the answers can be tapped";
  f.at(flowtest::kAnswerable);
  EXPECT_EQ(said(f), std::vector<std::string>{questionLine(f)});
  f.lock(f.right());
  EXPECT_EQ(said(f), std::vector<std::string>{"Correct Answer! Prize: 99"});
  f.next();
  f.at(flowtest::kAnswerable);
  EXPECT_EQ(said(f), std::vector<std::string>{questionLine(f)});
  const std::string answer = f.bankOption(f.right());
  f.lock(f.wrong());
  EXPECT_EQ(said(f), std::vector<std::string>{"Wrong Answer! True answer is :" + answer + " Prize: 0"});
}

TEST(Said, TheCountdownAt10And5ThenTimeOver) {
  FlowGame f;
  f.at(flowtest::kAnswerable);
  said(f);
  // A count lasts two seconds, so 45 down to 10 takes 35 counts, 70 s. The extra 0.05 s puts the
  // check just past the change, and the two 10 s runs below keep that margin.
  f.run(2.0 * (45 - 10) + 0.05);
  EXPECT_EQ(said(f), std::vector<std::string>{"Countdown 10"});
  f.run(2.0 * 5);
  EXPECT_EQ(said(f), std::vector<std::string>{"Countdown 5"});
  f.run(2.0 * 5);
  EXPECT_EQ(said(f), std::vector<std::string>{"Time Over"});
}

TEST(Said, ThePollsSharesAndTheFriendsAnswer) {
  FlowGame f;
  f.at(flowtest::kAnswerable);
  said(f);
  f.g.tapNode("lifelineIcons[1]");
  f.g.cmd("press Y");
  f.run(0.2 + 3 * 2.8);
  const std::vector<std::string> poll = said(f);
  // Must stop the test on failure, since poll[0] is read next.
  ASSERT_EQ(poll.size(), 1u);
  const std::regex shares(R"(Audience poll: A: (\d+)%, B: (\d+)%, C: (\d+)%, D: (\d+)%\.)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(poll[0], m, shares)) << poll[0];
  // Starting at -1 means that shares of all zero match no option; on a tie the earlier letter is
  // kept.
  int sum = 0, most = 0, longest = -1;
  for (int k = 0; k < 4; ++k) {
    const int share = std::stoi(m[k + 1].str());
    sum += share;
    if (share > most) most = share, longest = k;
  }
  // Four shares each rounded to a whole percent can miss 100 by 4 x 0.5 = 2 in total.
  EXPECT_NEAR(sum, 100, 2);
  EXPECT_EQ(longest, f.right()) << "the right answer has the largest share";

  f.run(5.5);  // the poll closes
  f.g.tapNode("lifelineIcons[2]");
  f.g.cmd("press Y");
  f.run(0.2);
  EXPECT_EQ(said(f), std::vector<std::string>{"Phone a friend: " + std::string(1, static_cast<char>('A' + f.right()))});
}

}  // namespace
