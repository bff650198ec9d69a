// The bundled game as a player sees it, played in process through the pointer and drawn
// offscreen: the level-end panel leaves the finished board clear on every level, and every text
// reads against what stands round its glyphs at phone and desktop shapes, in both looks.
#include <gtest/gtest.h>

#include <sstream>

#include "app/level_play.hpp"
#include "app/session.hpp"
#include "game/flow/game_manager.hpp"
#include "game/puzzle/ground.hpp"
#include "game/puzzle/model/solver.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/gameplay_panel_control.hpp"
#include "platform/camera/camera.hpp"
#include "platform/core/prefs.hpp"
#include "platform/draw/offscreen.hpp"
#include "platform/io/type_groups.hpp"
#include "tests/platform/draw/text_contrast.hpp"

namespace puzzletest {
namespace {

using namespace tesslar;

// Starts inside out, so the first add sets all four sides: after add(3, 5) the box runs from 3 to
// 3 and from 5 to 5. A box that was given no point overlaps nothing.
struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void add(float x, float y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  // The comparisons are strict, so boxes that only share an edge do not overlap: one ending at y =
  // 1200 is clear of one starting there.
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  std::string str() const {
    std::ostringstream s;
    s << "[" << x0 << ", " << y0 << "] to [" << x1 << ", " << y1 << "]";
    return s.str();
  }
};

// The bundled game at a screen size, from a store holding the level and the look.
class Game {
 public:
  bool open(Vector2 screen, int level, int look) {
    ensureAllTypesRegistered();
    SessionPlan plan;
    plan.screen = screen;
    if (!session.open(std::string(TESSLAR_SOURCE_DIR) + "/assets", std::move(plan))) return false;
    // The store is opened first, then filled, and only then does the session start, so the level
    // and look are in place before the first scene runs.
    session.openStore();
    session.engine().prefs().setInt("CurrentLevel", level);
    session.engine().prefs().setInt("background_ID", look);
    return session.start(0);
  }
  Engine& engine() { return session.engine(); }

  // Plays the level on screen to its end panel, settled; false with the reason.
  bool playToPanel(std::string& why) {
    // The board must be up before the next line, which builds the solver's board from the level
    // the driver has read.
    if (!driver.waitForBoard(600, why)) return false;
    const game::puzzle::Solution s = game::puzzle::solve(game::puzzle::Board(driver.board().level));
    if (!s.won()) {
      why = "the solver finds no win";
      return false;
    }
    if (!driver.play(s.moves, why)) return false;
    // Kept for pressNext, and null when the button did not come up in time.
    next = driver.waitForNextButton(600);
    if (!next) {
      why = "the level-end panel did not come up";
      return false;
    }
    driver.frames(30);  // the banner's and the button's overshoot settle
    return true;
  }
  // To the next level's board.
  bool pressNext(std::string& why) {
    // Taken before the tap, because the loop below knows the new scene by its different handle.
    // Without that wait, waitForBoard could be satisfied by the finished board still on screen.
    const int handle = engine().activeScene().handle();
    // Dereferences what playToPanel stored, so call this only after playToPanel has returned true.
    driver.tap(*next);
    for (int f = 0; f < 120 && engine().activeScene().handle() == handle; ++f) driver.frames(1);
    return driver.waitForBoard(600, why);
  }

  AppSession session;
  // Must stay below session: members are initialised in the order they are declared, and this one
  // takes the session's engine.
  PuzzleDriver driver{session.engine()};
  GameObject* next = nullptr;
};

// The tiles' bounds on screen (the camera looks straight down, so heights do not matter).
Box boardOnScreen(Engine& e) {
  Box b;
  Camera* cam = Camera::main(e);
  for (game::Ground* g : e.findObjectsOfType<game::Ground>()) {
    const Vector3 p = g->transform().position();
    // A tile is a unit square centred on its position, so one at x = 2, z = 3 spans 1.5 to 2.5 and
    // 2.5 to 3.5. Projecting all four corners keeps the bounds right whichever way the screen axes
    // run.
    for (float dx : {-0.5f, 0.5f})
      for (float dz : {-0.5f, 0.5f}) {
        const Vector3 s = cam->worldToScreenPoint({p.x + dx, p.y, p.z + dz});
        b.add(s.x, s.y);
      }
  }
  return b;
}

// Walks up the parents from t, so the root counts as under itself.
bool under(const Transform& t, const Transform& root) {
  for (const Transform* p = &t; p; p = p->parent())
    if (p == &root) return true;
  return false;
}

// One game per shape is played straight through, with each level reached by the button of the one
// before. A failed ASSERT therefore ends the whole test, while an overlap is recorded and play
// goes on.
TEST(LevelView, TheEndPanelLeavesEveryBundledBoardClearAt9x16And9x20) {
  for (Vector2 screen : {Vector2{1080, 1920}, Vector2{1080, 2400}}) {
    Game g;
    ASSERT_TRUE(g.open(screen, 1, 0)) << g.session.diagnostics().format();
    // One scene of the build is not counted as a level: with 21 scenes the loop plays 1 to 20.
    const int levels = g.engine().sceneCountInBuildSettings() - 1;
    for (int n = 1; n <= levels; ++n) {
      SCOPED_TRACE("level " + std::to_string(n) + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                   std::to_string(static_cast<int>(screen.y)));
      std::string why;
      ASSERT_TRUE(g.playToPanel(why)) << why;
      const Box board = boardOnScreen(g.engine());
      EXPECT_GE(board.x0, 0);
      EXPECT_LE(board.x1, screen.x);
      game::GameOverPanelControl* panel = game::GameOverPanelControl::instance(g.engine());
      ASSERT_TRUE(panel);
      int drawn = 0;
      for (Graphic* gr : g.engine().findObjectsOfType<Graphic>()) {
        if (!gr->isActiveAndEnabled() || gr->effectiveAlpha() <= 0 || !under(gr->transform(), panel->transform()))
          continue;
        // An empty label has a rectangle but no glyphs, so it cannot cover the board.
        if (auto* l = dynamic_cast<Label*>(gr); l && l->text.empty()) continue;
        Vector3 c[4];
        // These corners are compared with the board's screen points as they are, with no
        // conversion between the two.
        gr->rectTransform().getWorldCorners(c);
        Box r;
        for (const Vector3& p : c) r.add(p.x, p.y);
        ++drawn;
        EXPECT_FALSE(r.overlaps(board)) << gr->gameObject().name() << " at " << r.str() << ", the board at "
                                        << board.str();
      }
      // Keeps the overlap check from passing merely because nothing was drawn.
      EXPECT_GE(drawn, 3) << "the banner, its text and the button (or the line) are drawn";
      if (n < levels) {
        ASSERT_TRUE(g.pressNext(why)) << why;
      }
    }
  }
}

// Draws the frame with and without the labels and checks each one's contrast.
void expectLegible(Engine& e, std::initializer_list<std::pair<const char*, Label*>> labels, const std::string& where) {
  // No frame runs between the two renders, so the pictures differ only by the labels. The ASSERT
  // macros need this function to return void, and a failure leaves only this function, not the
  // test that called it.
  RgbaImage with, without;
  std::string why;
  ASSERT_TRUE(renderOffscreen(e, with, why)) << why;
  for (auto& [name, l] : labels) l->setEnabled(false);
  ASSERT_TRUE(renderOffscreen(e, without, why)) << why;
  for (auto& [name, l] : labels) l->setEnabled(true);
  for (auto& [name, l] : labels) {
    const tesslar::testing::TextContrast c = tesslar::testing::textContrast(with, without, *l);
    // Checked apart from the ratio, so a label that hardly appears fails even if its few pixels
    // contrast well.
    EXPECT_GT(c.core, 50) << where << ": " << name << " shows";
    EXPECT_GE(c.ratio, c.wanted()) << c.describe(where + ": " + name);
  }
}

TEST(LevelView, EveryTextReadsAgainstWhatStandsRoundItAtPhoneAndDesktopShapesInBothLooks) {
  for (Vector2 screen : {Vector2{1080, 2400}, Vector2{1536, 2048}, Vector2{1920, 1080}}) {
    for (int look : {0, 1}) {
      const std::string where = std::to_string(static_cast<int>(screen.x)) + "x" +
                                std::to_string(static_cast<int>(screen.y)) + (look ? " grey" : " colour");
      SCOPED_TRACE(where);
      Game g;
      ASSERT_TRUE(g.open(screen, 14, look)) << g.session.diagnostics().format();  // level 14: the tap hint
      std::string why;
      ASSERT_TRUE(g.driver.waitForBoard(600, why)) << why;
      game::GameplayPanelControl* gameplay = game::GameplayPanelControl::instance(g.engine());
      ASSERT_TRUE(gameplay && gameplay->levelNumberText && gameplay->tapToPlayText);
      // At the faint end of the hint's pulse.
      for (int f = 0; f < 120 && gameplay->tapToPlayText->effectiveAlpha() > 0.51f; ++f) g.driver.frames(1);
      // The loop above also stops after 120 frames, so this confirms that the faint end was really
      // reached.
      EXPECT_LE(gameplay->tapToPlayText->effectiveAlpha(), 0.51f);
      expectLegible(g.engine(), {{"the level label", gameplay->levelNumberText.get()},
                                 {"the start hint", gameplay->tapToPlayText.get()}},
                    where);
      // Comes after the gameplay labels are checked, since it plays the level out and brings up
      // the end panel.
      ASSERT_TRUE(g.playToPanel(why)) << why;
      game::GameOverPanelControl* panel = game::GameOverPanelControl::instance(g.engine());
      ASSERT_TRUE(panel && panel->LevelStateText && panel->NextButtonText);
      expectLegible(g.engine(), {{"the banner's text", panel->LevelStateText.get()},
                                 {"the button's caption", panel->NextButtonText.get()}},
                    where);
    }
  }
}

}  // namespace
}  // namespace puzzletest
