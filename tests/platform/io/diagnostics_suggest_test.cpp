#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io/diagnostics.hpp"

namespace tesslar::json {
namespace {

TEST(Suggest, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    bool ignoreCase;
    std::size_t distance;
  };
  const Case cases[] = {
      {"", "", false, 0},          {"abc", "", false, 3},        {"kitten", "sitting", false, 3},
      {"Collider", "Colider", false, 1}, {"tag", "tga", false, 1},     // a swap is one edit
      {"ca", "abc", false, 3},     // no edits inside a swapped pair (restricted form)
      {"Rigidbody", "rigidBody", false, 2}, {"Rigidbody", "rigidBody", true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b, c.ignoreCase), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a, c.ignoreCase), c.distance) << c.b << " / " << c.a;
  }
}

TEST(Suggest, ClosestLikelyCandidate) {
  const std::vector<std::string> components = {"Rigidbody", "Rigidbody2D", "BoxCollider", "BoxCollider2D",
                                               "SphereCollider", "Camera", "Image", "Text", "Label"};
  struct Case {
    const char* word;
    const char* expected;  // nullptr: no suggestion
  };
  const Case cases[] = {
      {"Rigibody", "Rigidbody"},
      {"rigidbody", "Rigidbody"},          // case alone
      {"Rigidbody2d", "Rigidbody2D"},      // the case-only match beats one letter more or less
      {"BoxColider", "BoxCollider"},
      {"BoxCollider3D", "BoxCollider2D"},
      {"SpherCollidr", "SphereCollider"},  // two edits in a long word
      {"Camrea", "Camera"},                // a swap
      {"Txet", "Text"},
      {"Lable", "Label"},
      {"Imgae", "Image"},
      {"Rigidbody", nullptr},              // the word itself is no suggestion
      {"Collider", nullptr},               // too far from every BoxCollider
      {"Mesh", nullptr},
      {"Tx", nullptr},                     // a short word gets one edit at most
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto s = suggest(c.word, components);
    if (c.expected == nullptr) {
      EXPECT_FALSE(s) << c.word << " -> " << s.value_or("");
    } else {
      EXPECT_EQ(s.value_or("(none)"), c.expected) << c.word;
    }
  }
}

TEST(Suggest, TiesGoToTheEarlierCandidate) {
  EXPECT_EQ(suggest("cat", {"bat", "hat"}), "bat");
  EXPECT_EQ(suggest("cat", {"hat", "bat"}), "hat");
  EXPECT_EQ(suggest("onclick", {"OnClick", "onClick"}), "onClick");    // fewer edits counting case wins
  EXPECT_EQ(suggest("onclick", {"onClicks", "OnClick"}), "OnClick");   // a case-only match beats a letter
}

TEST(Suggest, DidYouMeanText) {
  EXPECT_EQ(didYouMean("E_LevelWin", {"E_LevelWon", "E_LevelLost"}), " (did you mean \"E_LevelWon\"?)");
  EXPECT_EQ(didYouMean("Zzz", {"E_LevelWon"}), "");
  std::string huge(10'000, 'a');
  EXPECT_EQ(didYouMean(huge, {std::string_view(huge).substr(1)}), "");  // not worth the quadratic work
}

}  // namespace
}  // namespace tesslar::json
