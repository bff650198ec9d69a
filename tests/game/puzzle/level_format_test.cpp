/*
 * Passes level texts to parseLevel and checks what comes back: a level when the text is sound, or
 * a list of errors when it is not. The tests of good texts make sure there is a level before they
 * read its fields. The table of bad texts compares the first error, printed by formatLevelError,
 * with the exact message a user would see. A separate test counts the errors of one text with
 * several faults, to show that parsing goes on after the first.
 */
#include <gtest/gtest.h>

#include "game/puzzle/model/level.hpp"

namespace game::puzzle {
namespace {

TEST(LevelFormat, ReadsBoardCharactersAndOptions) {
  // Spaces between cells and the text after ';' do not count, so the first row is five cells wide.
  // The second argument is the level's name, kept apart from its title.
  auto p = parseLevel(R"(; a comment line
title: Around the rock
kind: drag
budget: 6 4
hint: hand
tutorial: yes
level-number: no
progress-bar: yes
end-panel: button
banner: no
background: off
board:
  E . # . -   ; trailing comment
  . $ = . *
  . . : . w
)",
                      "03-rock");
  // The message is built only if the check fails, so errors.at(0) is not reached when the list is
  // empty after a good parse.
  ASSERT_TRUE(p.level) << formatLevelError("x", p.errors.at(0));
  const LevelData& l = *p.level;
  EXPECT_EQ(l.name, "03-rock");
  EXPECT_EQ(l.title, "Around the rock");
  EXPECT_EQ(l.width, 5);
  EXPECT_EQ(l.height, 3);
  // The first row is the far edge: z counts up from the bottom row.
  EXPECT_EQ(l.characters[0].start, (Cell{0, 2}));
  EXPECT_EQ(l.characters[0].seed, Seed::Right);
  // Of the two numbers in "budget: 6 4" the first goes to player one and the second to player two.
  EXPECT_EQ(l.characters[0].budget, 6);
  EXPECT_EQ(l.characters[1].start, (Cell{4, 0}));
  EXPECT_EQ(l.characters[1].seed, Seed::Left);
  EXPECT_EQ(l.characters[1].budget, 4);
  ASSERT_EQ(l.crates.size(), 1u);
  EXPECT_EQ(l.crates[0], (Cell{1, 1}));
  // Squares are addressed as {x, z}: '#' is the third cell of the top row of three, hence {2, 2}.
  EXPECT_EQ(l.square({2, 2}), Square::Rock);
  EXPECT_EQ(l.square({2, 1}), Square::Fence);
  EXPECT_EQ(l.square({4, 1}), Square::Bush);
  EXPECT_EQ(l.square({4, 2}), Square::Hole);
  EXPECT_EQ(l.square({1, 1}), Square::Tile);  // a crate stands on a tile
  // Kinds alternate like a chessboard; ':' flips one.
  EXPECT_EQ(l.kindAt({0, 0}), TileKind::Dark);
  EXPECT_EQ(l.kindAt({1, 0}), TileKind::Light);
  // Here x + z is 2, even as at {0, 0}, so a plain '.' would be Dark; the ':' in the bottom row
  // turns it Light.
  EXPECT_EQ(l.kindAt({2, 0}), TileKind::Light);
  EXPECT_EQ(l.options.hint, StartHint::Hand);
  EXPECT_TRUE(l.options.tutorial);
  EXPECT_FALSE(l.options.levelNumber);
  EXPECT_TRUE(l.options.progressBar);
  EXPECT_FALSE(l.options.textLine);
  EXPECT_FALSE(l.options.banner);
  EXPECT_FALSE(l.options.background);
}

TEST(LevelFormat, DefaultsAndOneBudgetForBoth) {
  auto p = parseLevel("budget: 3\nboard:\nN..s\n", "x");
  ASSERT_TRUE(p.level);
  // Without a title line the title falls back to the name passed in.
  EXPECT_EQ(p.level->title, "x");
  EXPECT_EQ(p.level->kind, CharacterKind::Drag);
  EXPECT_EQ(p.level->characters[1].budget, 3);
  EXPECT_EQ(p.level->characters[0].seed, Seed::Forward);
  EXPECT_EQ(p.level->characters[1].seed, Seed::Back);
  EXPECT_EQ(p.level->options.hint, StartHint::Tap);
  EXPECT_FALSE(p.level->options.tutorial);
}

// The place in a message is as exact as the fault allows: line and column for a key, value or
// cell, the line alone for a row or the whole board, and no place when a required key is absent.
struct BadLevel {
  const char* text;
  const char* message;  // the first error, as printed for file "l.level"
};

class LevelFormatErrors : public testing::TestWithParam<BadLevel> {};

TEST_P(LevelFormatErrors, NamesTheProblemWithItsPlace) {
  // Only the first error is compared, so a row of the table may cause further ones, but their
  // order matters: the expected one has to come first.
  auto p = parseLevel(GetParam().text, "l");
  ASSERT_FALSE(p.level);
  ASSERT_FALSE(p.errors.empty());
  EXPECT_EQ(formatLevelError("l.level", p.errors[0]), GetParam().message);
}

// Lines and columns count from 1, and columns count characters, not cells: in ". x ." the second
// cell is at column 3. Faults of the board as a whole, such as a missing player or a size of 19 x
// 1, point at the line with 'board:'.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelFormatErrors,
    testing::Values(
        BadLevel{"budgte: 3\nboard:\nA.a\n", "l.level:1:1: unknown key 'budgte' (did you mean 'budget'?)"},
        BadLevel{"budget: 3\nbudget: 4\nboard:\nA.a\n", "l.level:2:1: 'budget' is given twice"},
        BadLevel{"budget: 0\nboard:\nA.a\n",
                 "l.level:1:9: 'budget' takes whole numbers from 1 to 60, not '0'"},
        BadLevel{"budget: 3 4 5\nboard:\nA.a\n",
                 "l.level:1:9: 'budget' takes one number (both characters) or two (player one, player two)"},
        BadLevel{"board:\nA.a\n", "l.level: the level has no 'budget:' (the steps each character may take)"},
        BadLevel{"budget: 3\n", "l.level: the level has no 'board:'"},
        BadLevel{"budget: 3\nkind: swpie\nboard:\nA.a\n",
                 "l.level:2:7: 'kind' is drag or swipe, not 'swpie' (did you mean 'swipe'?)"},
        BadLevel{"budget: 3\ntutorial: maybe\nboard:\nA.a\n",
                 "l.level:2:11: 'tutorial' is yes or no, not 'maybe'"},
        BadLevel{"budget: 3\njust words\nboard:\nA.a\n",
                 "l.level:2:1: expected 'key: value', got 'just words'"},
        BadLevel{
            "budget: 3\nboard:\nA . a\n. x .\n",
            "l.level:4:3: unknown cell 'x'; cells are . : - $ # = * and the characters A N S E W (player "
            "one), a n s e w (player two)"},
        BadLevel{"budget: 3\nboard:\nA..a\n...\n",
                 "l.level:4: this row has 3 cells, the first row has 4 (write '-' for a hole)"},
        BadLevel{"budget: 3\nboard:\nA..a\nN...\n", "l.level:4:1: player one is already on line 3"},
        BadLevel{"budget: 3\nboard:\nA...\n", "l.level:2: the board has no player two (a n s e w)"},
        BadLevel{"budget: 3\nboard:\n.Aa.\n",
                 "l.level:2: the characters start next to each other; the meeting needs a step"},
        BadLevel{"budget: 3\nboard:\n", "l.level:2: the board has no rows"},
        BadLevel{"budget: 3\nboard:\nA.................a\n",
                 "l.level:2: the board is 19 x 1; at most 16 x 16 fits the screen"}));

TEST(LevelFormat, ReportsEveryProblemAtOnce) {
  auto p = parseLevel("titel: x\nbudget: -1\nboard:\nA x\n", "l");
  // The refused budget counts once: the parser does not add a fifth error saying that the level
  // has no budget.
  EXPECT_EQ(p.errors.size(), 4u);  // key, budget, cell, no player two
}

// The name is the last part of the path without its extension; a text with neither folder nor
// extension comes back unchanged.
TEST(LevelFormat, NameFromPath) {
  EXPECT_EQ(levelNameFromPath("levels/07-first-crate.level"), "07-first-crate");
  EXPECT_EQ(levelNameFromPath("plain"), "plain");
}

}  // namespace
}  // namespace game::puzzle
