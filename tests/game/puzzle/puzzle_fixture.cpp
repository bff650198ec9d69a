/*
 * Turns a level text into a temporary project on disk, opens it in an AppSession and plays it
 * through a PuzzleDriver. The constructor's order matters: the files must exist before the session
 * opens them, and the driver needs the session's engine. Setup faults are recorded as test
 * failures and do not throw, so construction carries on after one. The helpers look objects up in
 * the running engine at each call, so they show the scene as it stands after the frames played so
 * far.
 */
#include "tests/game/puzzle/puzzle_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "app/session.hpp"
#include "app/state_dump.hpp"
#include "platform/io/type_groups.hpp"
#include "game/flow/game_manager.hpp"
#include "platform/core/records.hpp"
#include "platform/core/text.hpp"

namespace puzzletest {

namespace fs = std::filesystem;
using namespace tesslar;

fs::path writeProject(const std::string& levelText, const std::function<void(OrderedJson&)>& edit) {
  ensureAllTypesRegistered();
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() / ("puzzle-" + formatInt(getpid()) + "-" + formatInt(counter++));
  fs::path assets = fs::path(TESSLAR_SOURCE_DIR) / "assets";
  fs::create_directories(dir / "scenes");
  for (const char* sub : {"prefabs", "images"})
    fs::copy(assets / sub, dir / sub, fs::copy_options::recursive);
  for (const char* f : {"game.assets.json", "puzzle.assets.json"}) fs::copy(assets / f, dir / f);
  std::ofstream(dir / "scenes" / "startup.scene.json")
      << R"({"objects": [{"id": "loader", "name": "LevelLoader", "components": [{"type": "LevelLoader", "isInitScene": true}]}]})";
  // Starting from the bundled project file keeps its other settings; only the scene and asset
  // lists are replaced.
  OrderedJson project = OrderedJson::parse(std::ifstream(assets / "project.json"));
  project["scenes"] = {"scenes/startup.scene.json", "scenes/level01.scene.json"};
  project["assets"] = {"game.assets.json", "puzzle.assets.json"};
  std::ofstream(dir / "project.json") << project.dump(2);
  auto parsed = game::puzzle::parseLevel(levelText, "test");
  // The folder is returned even for a faulty text, without a level01 scene in it, so that the
  // caller can still remove it.
  if (!parsed.level) {
    ADD_FAILURE() << game::puzzle::formatLevelError("level", parsed.errors.at(0));
    return dir;
  }
  OrderedJson scene = game::levelScene(*parsed.level, game::kCanvasPrefab);
  // An empty function tests as false and is skipped. An edit works on the JSON in memory, so the
  // change is in the file before anything loads it.
  if (edit) edit(scene);
  std::ofstream(dir / "scenes" / "level01.scene.json") << scene.dump(2);
  return dir;
}

PuzzleScene::PuzzleScene(const std::string& levelText, const std::function<void(OrderedJson&)>& edit)
    : dir_(writeProject(levelText, edit)) {
  session_ = std::make_unique<AppSession>();
  if (!session_->open(dir_, {})) ADD_FAILURE() << session_->diagnostics().format();
  if (!session_->start(0)) ADD_FAILURE() << session_->diagnostics().format();
  driver_ = std::make_unique<PuzzleDriver>(engine());
  std::string why;
  // The accessors below dereference what the driver finds, so the board has to be there before a
  // test uses them.
  if (!driver_->waitForBoard(120, why)) ADD_FAILURE() << why << "\n" << session_->diagnostics().format();
}

PuzzleScene::~PuzzleScene() {
  // The driver was built on the session's engine, so it goes first; the files go last, when the
  // session is closed.
  driver_.reset();
  session_.reset();
  std::error_code ec;
  // The overload with an error code reports a failed removal without throwing, which in a
  // destructor would end the test program.
  fs::remove_all(dir_, ec);
}

game::PlayerController& PuzzleScene::pc(int who) {
  return *driver_->character(who);
}

game::Player& PuzzleScene::swiper(int who) {
  // Index 0 is player one; any other value selects player two.
  auto type = who == 0 ? game::Player::PlayerType::player_1 : game::Player::PlayerType::player_2;
  for (game::Player* p : engine().findObjectsOfType<game::Player>())
    if (p->selectPlayerType == type) return *p;
  // The function returns a reference and so has no null to give back; a level without such a
  // character ends the test with this exception.
  throw std::runtime_error("no swipe-steered character");
}

game::Ground& PuzzleScene::tile(int x, int z) {
  return *driver_->tileAt({x, z});
}

// Compares the cell each crate occupies now, so a pushed crate is found at its new place; null
// means that no crate is there.
game::MovingBox* PuzzleScene::crateAt(int x, int z) {
  for (game::MovingBox* b : engine().findObjectsOfType<game::MovingBox>())
    if (cellOf(b->transform()) == Cell{x, z}) return b;
  return nullptr;
}

void PuzzleScene::drag(int who, const std::vector<Cell>& path, int hold) {
  // The press lands where the character stands now, not on its start tile, so several drags can
  // follow one another. A path of three cells at 12 frames each takes 1 + 36 + 1 = 38 frames.
  driver_->pointerDown(pc(who).transform().position());
  frames(1);
  for (Cell c : path) {
    driver_->pointerMove(world(c.x, c.z));
    frames(hold);
  }
  driver_->pointerUp();
  frames(1);
}

game::PlayerBody& PuzzleScene::segment(int who, int index) {
  return *pc(who)
              ._playerBodyList.at(static_cast<size_t>(index))
              ->gameObject()
              .getComponent<game::PlayerBody>();
}

bool PuzzleScene::completed() {
  game::GameManager* gm = game::GameManager::instance(engine());
  // Also false while the scene has no game manager.
  return gm && gm->gameState == game::GameManager::GameStates::levelCompleted;
}

OrderedJson PuzzleScene::dump() {
  return snapshotState(engine(), session_->assets());
}

}  // namespace puzzletest
