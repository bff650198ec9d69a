// `tesslar play` in a real window on a virtual X display (Xvfb), driven by SDL events.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "app/commands/play.hpp"
#include "app/runner.hpp"
#include "game/flow/game_manager.hpp"
#include "game/puzzle/ground.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/gameplay_panel_control.hpp"
#include "platform/camera/camera.hpp"
#include "platform/core/event_trace.hpp"
#include "platform/draw/image.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/core/prefs.hpp"
#include "platform/io/project.hpp"
#include "platform/window/inspector.hpp"
#include "platform/window/window.hpp"
#include "tests/platform/draw/text_contrast.hpp"
#include "tests/platform/window/pointer_events.hpp"
#include "tests/platform/window/virtual_display.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;
using OJ = nlohmann::json;

// Runs the game's own project in a window with a data folder of its own. A test fills in the
// options, calls play(), which blocks until the window closes, and then reads the dump and the two
// streams.
class PlayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::missing.empty())
      GTEST_SKIP() << VirtualDisplay::missing << "; the window tests are skipped";
    // The test's name keeps the folders of different tests apart. A parameterised test has a slash
    // in its name, so the path may be two folders deep and needs create_directories.
    data = fs::temp_directory_path() / ("tesslar-play-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data);
    fs::create_directories(data);
    env.emplace_back(std::make_unique<ScopedEnv>("DISPLAY", VirtualDisplay::display.c_str()));
    env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.c_str()));  // a fresh store
    env.emplace_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"));
    options.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
  }
  void TearDown() override {
    env.clear();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  // Empties both streams first, so that they hold the messages of the latest play alone.
  int play() {
    out.str("");
    err.str("");
    return runPlay(options, out, err);
  }
  // Reads the file anew on each call and throws if it is not JSON, so call it after a play that
  // returned 0 with dumpFile set.
  OJ dump() const {
    std::ifstream f(options.dumpFile);
    return OJ::parse(f);
  }
  fs::path data;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  PlayOptions options;
  std::ostringstream out, err;
};

// The point is already in window coordinates; the callers convert it with toWindow.
void push(GameWindow& w, Press what, Vector2 windowPoint, bool touch) { pushPointer(w, what, windowPoint, touch, 77); }

// Finds a component by its registered type name, compared exactly, so a derived type registered
// under another name does not match. Components already marked for destruction are passed over,
// and null means none was found.
Component* componentNamed(GameObject& o, const char* type) {
  for (auto& c : o.components())
    if (c->typeInfo() && c->typeInfo()->name == type && !c->markedForDestroy()) return c.get();
  return nullptr;
}

// The first character and a neighbouring tile of the other kind with nothing on it.
bool pickStep(Engine& e, GameObject*& character, Vector3& to) {
  // Gathers the character and all tiles in one pass, finds the tile under the character, then
  // tries each tile one step away. The output point is written on success alone, but the character
  // may be set even when the result is false.
  character = nullptr;
  std::vector<GameObject*> tiles;
  for (GameObject* o : e.sceneObjects()) {
    if (!o->activeInHierarchy()) continue;
    if (componentNamed(*o, "PlayerController") && o->layer() == 11) character = o;
    if (componentNamed(*o, "Ground")) tiles.push_back(o);
  }
  if (!character) return false;
  const Vector3 p = character->transform().position();
  // Compares kinds by the field's JSON text, as an inspector would show it, without needing the
  // tile's C++ type.
  auto kindOf = [](GameObject* t) {
    Component* g = componentNamed(*t, "Ground");
    return Inspector::fieldJson(*g, *g->typeInfo()->field("groundType"));
  };
  // Distance on the ground plane. Height is left out, since the character and the tiles need not
  // share one.
  auto flat = [](Vector3 a, Vector3 b) { return Vector2::distance({a.x, a.z}, {b.x, b.z}); };
  GameObject* under = nullptr;
  for (GameObject* t : tiles)
    if (flat(t->transform().position(), p) < 0.3f) under = t;
  // Without the tile underneath there is no kind to compare the neighbours with.
  if (!under) return false;
  for (GameObject* t : tiles) {
    Vector3 q = t->transform().position();
    // One unit away, give or take 0.05, leaves the four straight neighbours: a diagonal one is
    // about 1.41 away, and the character's own tile about 0.
    if (std::fabs(flat(q, p) - 1) > 0.05f || kindOf(t) == kindOf(under)) continue;
    // A tile is taken when an active object on one of these layers stands within 0.3 of its
    // centre. The tile itself is excluded, or it could block its own place.
    bool blocked = false;
    for (GameObject* o : e.sceneObjects())
      if (o->activeInHierarchy() && o != t &&
          (o->layer() == 8 || o->layer() == 9 || o->layer() == 10 || o->layer() == 12 || o->layer() == 13) &&
          flat(o->transform().position(), q) < 0.3f)
        blocked = true;
    if (!blocked) {
      to = q;
      return true;
    }
  }
  return false;
}

class PlayDrag : public PlayWindow, public ::testing::WithParamInterface<bool> {};

// Drags the character one tile in a real window, then checks three things in turn: where it stands
// in the dump, what the recording holds, and that a headless replay of the recording ends in the
// same state.
TEST_P(PlayDrag, ThroughSdlEventsMovesTheCharacterOnLevelOneAndRecordsIt) {
  const bool touch = GetParam();
  options.dumpFile = (data / "dump.json").string();
  options.recordFile = (data / "input.json").string();
  options.command = "build/outside/app/tesslar";  // as the command was run: the hint repeats it
  GameObject* character = nullptr;
  Vector3 from, to;
  std::string path;
  bool picked = false;
  // Negative until a step has been picked; the callback pushes nothing before that.
  int64_t pressAt = -1;
  options.beforeFrame = [&](Engine& e, GameWindow& w, int64_t frame) {
    // Converts at the moment of each event, so the pointer stays on the world point even if the
    // camera moves during the drag.
    auto windowOf = [&](Vector3 world) {
      Camera* cam = Camera::main(e);
      Vector3 s = cam ? cam->worldToScreenPoint(world) : Vector3{};
      return w.toWindow({s.x, s.y});
    };
    // Tried again on every frame from 30 on until a step is found, since the tiles and the
    // character may not be in place at once.
    if (!picked && frame >= 30 && e.activeScene().name() == "level01") {
      picked = pickStep(e, character, to);
      if (!picked) return;
      from = character->transform().position();
      // The path identifies the character in the dumps, where the pointer has no meaning.
      path = character->path();
      pressAt = frame + 1;
    }
    if (pressAt < 0) return;
    const int64_t k = frame - pressAt;
    if (k == 0) push(w, Press::Down, windowOf(from), touch);
    // Ten moves, each a tenth of the way: the fifth lies half way between the tiles, the tenth on
    // the target.
    if (k >= 1 && k <= 10)
      push(w, Press::Move, windowOf(Vector3::lerp(from, to, static_cast<float>(k) / 10)), touch);
    // Released ten frames after the last move. The quit at 60 leaves another 40 frames for the
    // character to come to rest before the dump.
    if (k == 20) push(w, Press::Up, windowOf(to), touch);
    if (k == 60) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  options.frames = 600;  // a safety net: the quit event ends it long before
  ASSERT_EQ(play(), 0) << err.str();
  ASSERT_TRUE(picked) << "level 1 has a character with a free neighbouring tile";
  OJ d = dump();
  EXPECT_LT(d["frame"].get<int>(), 600) << "closing the window quit";
  EXPECT_EQ(d["activeScene"]["name"], "level01");
  // A player's pulses are log lines and the reports go to the analytics file; the dump has neither.
  EXPECT_EQ(d["haptics"], OJ::array());
  EXPECT_EQ(d["analytics"], OJ::array());
  EXPECT_NE(d["log"].dump().find("haptics: plugin light"), std::string::npos) << "the step's light impact";
  // The data folder is the one SetUp named in XDG_DATA_HOME, so the first line of this file comes
  // from this play.
  std::ifstream reports(data / "tesslar" / "analytics.jsonl");
  std::string report;
  ASSERT_TRUE(std::getline(reports, report));
  EXPECT_EQ(OJ::parse(report)["report"], "game_started");
  // Points into the dump, so the dump must stay unchanged while the pointer is in use.
  const OJ* moved = nullptr;
  for (const OJ& o : d["objects"])
    if (o["path"] == path) moved = &o;
  ASSERT_TRUE(moved);
  Vector3 now{(*moved)["position"][0].get<float>(), (*moved)["position"][1].get<float>(),
              (*moved)["position"][2].get<float>()};
  EXPECT_NEAR(now.x, to.x, 0.05f);
  EXPECT_NEAR(now.z, to.z, 0.05f);

  // The recording is a runner script of what the player did, and replays to the same place.
  std::ifstream f(options.recordFile);
  OJ script = OJ::parse(f);
  // Moves are dropped because their number is of no interest here. What must remain is one press
  // and one release, in that order, for the mouse as well as for finger 0.
  std::vector<std::string> kinds;
  for (const OJ& e : script) {
    std::string kind = e["type"];
    if (kind == "touch") kind += " " + e["id"].dump() + " " + e["phase"].get<std::string>();
    if (kind != "pointer_move" && kind != "touch 0 moved") kinds.push_back(kind);
  }
  const std::vector<std::string> expected = touch ? std::vector<std::string>{"touch 0 began", "touch 0 ended"}
                                                  : std::vector<std::string>{"pointer_down", "pointer_up"};
  EXPECT_EQ(kinds, expected);
  // The hint must start with the command as it was given in the options, not with a fixed program
  // name.
  EXPECT_NE(out.str().find("replay: build/outside/app/tesslar run"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("--prefs-seed " + options.recordFile + ".prefs.sqlite"), std::string::npos) << out.str();
  // Replayed headless from the store the play started from, for as many frames, it ends in the
  // state the window ended in: every object, its pose and its fields, and the store.
  RunOptions replay;
  replay.projectDir = options.projectDir;
  replay.inputFile = options.recordFile;
  // The copy of the store beside the recording, not the store the play has since written to;
  // otherwise the replay could start from later progress.
  replay.prefsSeed = options.recordFile + ".prefs.sqlite";
  // The same number of frames, as poses and timers are compared exactly below.
  replay.frames = d["frame"].get<int64_t>();
  // At the window's size, as the printed command says: the recorded points are its pixels.
  const size_t at = out.str().find("--screen ");
  ASSERT_NE(at, std::string::npos) << out.str();
  // Cuts the size out of the printed command. The flag and its space are 9 characters long and the
  // value ends at the next space or line end, so "--screen 540x960 " gives "540x960".
  replay.screen = out.str().substr(at + 9, out.str().find_first_of(" \n", at + 9) - at - 9);
  replay.dumpFile = (data / "replay.json").string();
  std::ostringstream rout, rerr;
  ASSERT_EQ(runProject(replay, rout, rerr), 0) << rerr.str();
  std::ifstream rf(replay.dumpFile);
  OJ r = OJ::parse(rf);
  EXPECT_EQ(r["frame"], d["frame"]);
  EXPECT_EQ(r["activeScene"], d["activeScene"]);
  EXPECT_EQ(r["prefs"], d["prefs"]);
  // Asserted, not merely expected, because the loop below indexes both lists by the same number.
  ASSERT_EQ(r["objects"].size(), d["objects"].size());
  for (size_t i = 0; i < d["objects"].size(); ++i)
    EXPECT_EQ(r["objects"][i], d["objects"][i]) << "object " << d["objects"][i]["path"];
  // Counted, so that a missing character fails the test instead of skipping the checks in the
  // loop.
  int found = 0;
  for (const OJ& o : r["objects"])
    if (o["path"] == path) {
      ++found;
      EXPECT_NEAR(o["position"][0].get<float>(), to.x, 0.05f) << "the replay ends where the player did";
      EXPECT_NEAR(o["position"][2].get<float>(), to.z, 0.05f);
    }
  EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, PlayDrag, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Touch" : "Mouse"; });

// A window's shape, and the one it is resized to (0: none).
struct Shape {
  int width, height;
  int toWidth = 0, toHeight = 0;
  // Also used as the test's suffix, where GoogleTest accepts letters, digits and underscores:
  // 1080x1920_to_1920x1080.
  std::string name() const {
    std::string n = std::to_string(width) + "x" + std::to_string(height);
    return toWidth ? n + "_to_" + std::to_string(toWidth) + "x" + std::to_string(toHeight) : n;
  }
};

// GoogleTest finds this by argument lookup and prints the name in failures instead of the raw
// bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name(); }

class PlayShape : public PlayWindow, public ::testing::WithParamInterface<Shape> {};

// The window's frame, rows from the top as the offscreen images have them.
bool capturedImage(GameWindow& w, RgbaImage& img) {
  // Returns false and leaves the image untouched when no captured frame is ready, so a caller can
  // simply try again on the next frame.
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  if (!w.captured(rgba, width, height)) return false;
  img = RgbaImage(width, height, Color::clear());
  // Bytes in one row of RGBA. The captured rows come bottom first, so row y is copied to height -
  // 1 - y: in a frame 1080 high, row 0 goes to 1079.
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(img.pixel(0, height - 1 - y), rgba.data() + static_cast<size_t>(y) * row, row);
  return true;
}

bool sky(const RgbaImage& img, int x, int y) {
  // The expected bytes are the colour times 255, rounded: 0.55 gives 140, 0.78 gives 199 and 0.95
  // gives 242. A difference of 3 is allowed for each, and alpha is not looked at.
  const uint8_t* p = img.pixel(x, y);  // the camera's clear colour (0.55, 0.78, 0.95)
  return std::abs(p[0] - 140) <= 3 && std::abs(p[1] - 199) <= 3 && std::abs(p[2] - 242) <= 3;
}

// Level 5 (the tap hint, a free first step) in a window of the shape, resized once when the shape says so: the
// drawable is the logical screen from the first frame and after the resize, framed as `run
// --screen` frames it, with no bars and the board inside; the texts read against what stands
// round them, before the start and on the level-end panel; a drag after the resize lays the trail.
TEST_P(PlayShape, TheWindowIsTheScreenFramedAsTheRunnerFramesIt) {
  const Shape shape = GetParam();
  // The size the window ends with. Everything after the first stage, and the runner's reference as
  // well, uses this one.
  const int finalW = shape.toWidth ? shape.toWidth : shape.width;
  const int finalH = shape.toWidth ? shape.toHeight : shape.height;
  {
    // The inner block closes the store before the runner and the window start, so both find level
    // 5 already written.
    auto store = openSqliteStore(defaultStorePath());
    store->setInt("CurrentLevel", 5);
  }
  // The runner's framing of the same level on the same screen.
  RunOptions run;
  run.projectDir = options.projectDir;
  run.scene = "level05";
  run.frames = 3;
  run.screen = std::to_string(finalW) + "x" + std::to_string(finalH);
  run.dumpFile = (data / "run.json").string();
  std::ostringstream rout, rerr;
  ASSERT_EQ(runProject(run, rout, rerr), 0) << rerr.str();
  std::ifstream rf(run.dumpFile);
  const OJ runDump = OJ::parse(rf);
  // Copied out of the dump, so that the callback can compare with it during the play. It stays
  // null if no object has the name, which the assertion below catches.
  OJ runCamera;
  for (const OJ& o : runDump["objects"])
    if (o["name"] == "Main Camera") runCamera = o;
  ASSERT_FALSE(runCamera.is_null());

  options.windowWidth = shape.width;
  options.windowHeight = shape.height;
  options.frames = 3000;  // a safety net: the quit event ends it long before
  options.frameTime = 1.0 / 60;  // the drag and the pulses in game time, whatever the machine's load
  // Collected here and reported after the play, so that one bad measurement does not cut the
  // stages short and all of them are seen in one run.
  std::vector<std::string> failures;
  auto fail = [&](const std::string& what) { failures.push_back(what); };
  // The play is a state machine advanced by the frame callback: 0 waits for the level, 1 checks
  // the framing, 2 and 3 photograph the texts, 4 drags, 5 to 7 do the same for the level-end
  // panel. 8 means finished and 99 given up.
  int stage = 0;
  int64_t stageFrame = 0;
  RgbaImage with, without;
  float hintAlpha = 0;
  // Plain pointers into the live scene, filled anew for each of the two measurements. They are
  // used while their scene is loaded and not after the play.
  std::vector<std::pair<std::string, Label*>> labels;
  GameObject* character = nullptr;
  Vector3 from, to;
  auto quit = [] {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
  };
  // The stage number 99 falls to the default case, so nothing more is checked in the frames before
  // the quit arrives.
  auto stop = [&](const std::string& what) {
    fail(what);
    stage = 99;
    quit();
  };
  // Finds each text's pixels by comparing the frame with it and the frame without it. The hint
  // pulses, so the alpha it had when drawn is passed along; -1 stands for the other labels. Too
  // few core pixels also count as a failure, since a ratio from a handful says little.
  auto measure = [&](const std::string& when) {
    for (auto& [name, l] : labels) {
      const testing::TextContrast c =
          testing::textContrast(with, without, *l, name == "the start hint" ? hintAlpha : -1.0f);
      if (c.core <= 50 || c.ratio < c.wanted()) fail(c.describe(when + ", " + name));
    }
  };
  options.beforeFrame = [&](Engine& e, GameWindow& w, int64_t frame) {
    auto windowOf = [&](Vector3 world) {
      const Vector3 s = Camera::main(e)->worldToScreenPoint(world);
      return w.toWindow({s.x, s.y});
    };
    // Restarts the stage's own frame count: k is 0 on the frame of the change and 1 on the next
    // call.
    auto next = [&](int s) {
      stage = s;
      stageFrame = frame;
    };
    const int64_t k = frame - stageFrame;
    auto* gameplay = game::GameplayPanelControl::instance(e);
    switch (stage) {
      case 0:  // the level is up; the screen is the window's from the start
        // Twenty frames let the level settle. The check for the panel here is what allows the
        // later stages to use it without asking again.
        if (e.activeScene().name() != "level05" || frame < 20 || !gameplay) return;
        if (e.screenSize() != Vector2(static_cast<float>(shape.width), static_cast<float>(shape.height)))
          fail("the first screen is " + std::to_string(e.screenSize().x) + "x" + std::to_string(e.screenSize().y));
        // Without a second size the window is left alone and the next stage checks the first size
        // again.
        if (shape.toWidth) SDL_SetWindowSize(SDL_GetWindowFromID(w.windowId()), shape.toWidth, shape.toHeight);
        next(1);
        return;
      case 1: {  // settled at its last size: framed as the runner frames it
        if (k < 20) return;
        if (e.screenSize() != Vector2(static_cast<float>(finalW), static_cast<float>(finalH)))
          fail("the screen after the resize is " + std::to_string(e.screenSize().x) + "x" +
               std::to_string(e.screenSize().y));
        Camera* cam = Camera::main(e);
        // The camera must be the first component listed on its object in the runner's dump.
        const auto& fields = runCamera["components"][0]["fields"];
        if (std::fabs(cam->orthographicSize - fields["orthographicSize"].get<float>()) > 1e-3f)
          fail("the camera's size " + std::to_string(cam->orthographicSize) + ", the runner's " +
               fields["orthographicSize"].dump());
        const Vector3 p = cam->transform().position();
        if (std::fabs(p.x - runCamera["position"][0].get<float>()) > 1e-3f ||
            std::fabs(p.z - runCamera["position"][2].get<float>()) > 1e-3f)
          fail("the camera stands elsewhere than the runner's");
        // Counts tile corners, half a unit from each tile's centre on both ground axes, that
        // project outside the screen. Testing corners and not centres catches a tile that is cut
        // at the edge.
        int outside = 0;
        for (game::Ground* g : e.findObjectsOfType<game::Ground>())
          for (float dx : {-0.5f, 0.5f})
            for (float dz : {-0.5f, 0.5f}) {
              const Vector3 s = cam->worldToScreenPoint(g->transform().position() + Vector3(dx, 0, dz));
              outside += s.x < 0 || s.y < 0 || s.x > static_cast<float>(finalW) || s.y > static_cast<float>(finalH);
            }
        if (outside) fail(std::to_string(outside) + " tile corners out of the window");
        // At the faint end of the hint's pulse.
        if (gameplay->tapToPlayText->effectiveAlpha() > 0.51f && k < 200) return;
        // Reached once the hint has faded to about half, or after 200 frames at the latest. The
        // hint is measured at its weakest, as a text that reads there reads at full strength too.
        // The picture is collected on the next call.
        w.captureNextFrame();
        next(2);
        return;
      }
      case 2:  // the frame with the texts (the state is as it was drawn); the next one without them
        if (!capturedImage(w, with)) return stop("no capture");
        // Read before this frame advances the pulse, so it is the alpha that the captured picture
        // was drawn with.
        hintAlpha = gameplay->tapToPlayText->effectiveAlpha();
        if (with.width != finalW || with.height != finalH) fail("the frame is not the window's drawable");
        {
          int edge = 0;
          // Walks the left and right columns, then the top and bottom rows. Each pixel that is not
          // sky counts, so a black bar or a board touching the edge both show up; the corners are
          // counted twice, which does not matter as 0 is wanted.
          for (int y = 0; y < with.height; ++y) edge += !sky(with, 0, y) + !sky(with, with.width - 1, y);
          for (int x = 0; x < with.width; ++x) edge += !sky(with, x, 0) + !sky(with, x, with.height - 1);
          if (edge) fail(std::to_string(edge) + " pixels of a bar or the board on the frame's edge");
        }
        labels = {{"the level label", gameplay->levelNumberText.get()},
                  {"the start hint", gameplay->tapToPlayText.get()}};
        // Hidden for a single picture. The next stage turns them on again as soon as it has that
        // picture.
        for (auto& [name, l] : labels) l->setEnabled(false);
        w.captureNextFrame();
        next(3);
        return;
      case 3:
        if (!capturedImage(w, without)) return;
        for (auto& [name, l] : labels) l->setEnabled(true);
        measure("before the start");
        // Picked after the measurement, when the scene is back to normal, and from the live scene,
        // so the step fits whatever level 5 holds.
        if (!pickStep(e, character, to)) return stop("no step to take on level 5");
        from = character->transform().position();
        next(4);
        return;
      case 4:  // a drag of one step, through the window's events
        if (k == 1) push(w, Press::Down, windowOf(from), false);
        // The stage's first call has k = 1, so the moves run from k = 2 to 11 and cover a tenth to
        // the whole of the way.
        if (k >= 2 && k <= 11) push(w, Press::Move, windowOf(Vector3::lerp(from, to, static_cast<float>(k - 1) / 10)), false);
        if (k == 21) push(w, Press::Up, windowOf(to), false);
        if (k < 40) return;
        {
          // Checked 19 frames after the release. Height is not compared.
          const Vector3 now = character->transform().position();
          if (std::fabs(now.x - to.x) > 0.05f || std::fabs(now.z - to.z) > 0.05f) fail("the drag did not lay the step");
        }
        // Ends the level by calling the manager directly; one step does not solve it, and the
        // panel is what the next stages need.
        game::GameManager::instance(e)->Level_complete_actions();
        next(5);
        return;
      case 5: {  // the level-end panel, settled
        auto* panel = game::GameOverPanelControl::instance(e);
        // 600 frames are ten seconds of game time at 1/60. Without this limit a missing panel
        // would use up the whole frame allowance and give no reason.
        if (k > 600) return stop("the level-end panel did not come up");
        // The button grows to full size as the panel appears. Waiting for 0.99 of it avoids
        // measuring a text that is still small.
        if (!panel || !panel->NextButton || !panel->NextButton->gameObject().activeInHierarchy() ||
            panel->NextButton->transform().localScale().x < 0.99f)
          return;
        labels = {{"the banner's text", panel->LevelStateText.get()}, {"the button's caption", panel->NextButtonText.get()}};
        w.captureNextFrame();
        next(6);
        return;
      }
      case 6:
        // Asks for a new picture on each of these frames, so that the one read at k = 20 shows the
        // panel after it has come to rest and not as it was on entry.
        if (k < 20) {
          w.captureNextFrame();
          return;
        }
        if (!capturedImage(w, with)) return;
        for (auto& [name, l] : labels) l->setEnabled(false);
        w.captureNextFrame();
        next(7);
        return;
      case 7:
        if (k < 1) return;
        capturedImage(w, without);
        for (auto& [name, l] : labels) l->setEnabled(true);
        measure("on the level-end panel");
        next(8);
        quit();
        return;
      default:
        return;
    }
  };
  ASSERT_EQ(play(), 0) << err.str();
  // Separates a finished play from one that hit the frame limit or gave up: in those cases the
  // failure list alone could be empty or incomplete.
  EXPECT_EQ(stage, 8) << "the play went through every stage";
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// Tall, tablet-like and wide screens, then a turn from upright to wide and one the other way, so
// the framing must adapt in both directions.
INSTANTIATE_TEST_SUITE_P(Shapes, PlayShape,
                         ::testing::Values(Shape{1080, 2400}, Shape{1536, 2048}, Shape{1920, 1080},
                                           Shape{1080, 1920, 1920, 1080}, Shape{1920, 1080, 1080, 2400}),
                         [](const ::testing::TestParamInfo<Shape>& p) { return p.param.name(); });

TEST_F(PlayWindow, EscapeQuitsAndProgressIsKeptInTheUsersStore) {
  options.dumpFile = (data / "dump.json").string();
  options.beforeFrame = [](Engine&, GameWindow&, int64_t frame) {
    if (frame != 20) return;
    // Both the key symbol and the scancode are filled in, as a real key press would have them.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&key);
  };
  options.frames = 600;
  ASSERT_EQ(play(), 0) << err.str();
  // The key goes in at frame 20 and the play must end within two frames of it, far below the limit
  // of 600.
  EXPECT_LE(dump()["frame"].get<int>(), 22);
  EXPECT_TRUE(fs::exists(data / "tesslar" / "prefs.sqlite")) << "the store under the user's data folder";
  EXPECT_EQ(dump()["prefs"]["CurrentLevel"], 1) << "a fresh install starts at level 1";
}

TEST_F(PlayWindow, TheInspectorOverlayDrawsWithoutDisturbingThePlay) {
  options.inspect = true;
  options.frames = 30;
  options.dumpFile = (data / "dump.json").string();
  ASSERT_EQ(play(), 0) << err.str();
  // The full 30 frames were played, so the overlay neither ended the play early nor held back its
  // frame count.
  EXPECT_EQ(dump()["frame"], 30);
}

// The panels are docked beside the game at every common window size: none lies over another or
// over the game's part. TESSLAR_INSPECTOR_SHOTS names a folder for a picture of each size.
TEST_F(PlayWindow, TheInspectorsPanelsNeverOverlapFromSmallToLargeWindows) {
  ensureAllTypesRegistered();
  HeadlessSession session;  // a kit example: event lists and value references to show
  const std::string project = std::string(TESSLAR_SOURCE_DIR) + "/examples/timer_chain";
  ASSERT_TRUE(session.open(project) && session.start(0)) << session.diagnostics().format();
  Engine& engine = session.engine();
  EventTrace trace(engine);
  engine.stepFrames(30, 1.0 / 60);
  // An object with a value reference, so the picture shows its editor.
  GameObject* chosen = nullptr;
  // Takes the first object that has a component with such a field; the test for an empty choice
  // keeps later objects from replacing it.
  for (GameObject* o : engine.sceneObjects())
    for (auto& c : o->components())
      if (!chosen && c->typeInfo())
        for (const FieldInfo* f : c->typeInfo()->allFields())
          if (f->kind == FieldKind::ValueRef) chosen = o;
  ASSERT_NE(chosen, nullptr);
  const char* shots = std::getenv("TESSLAR_INSPECTOR_SHOTS");
  for (auto [width, height] : {std::pair{1280, 720}, std::pair{1520, 1280}, std::pair{1920, 1080}, std::pair{2560, 1440}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.inspector = true;
    std::string why;
    // Each size gets a window of its own on the same engine. It closes at the end of the loop's
    // turn, before the next one opens.
    std::unique_ptr<GameWindow> w = GameWindow::open(engine, wo, why);
    ASSERT_TRUE(w) << why;
    w->inspector()->select(chosen);
    for (int i = 0; i < 3; ++i) {
      w->pollEvents();
      // Requested before the third present, so the picture and the panel rectangles read below
      // belong to the same frame.
      if (i == 2) w->captureNextFrame();
      w->present();
    }
    const auto& panels = w->inspector()->drawnPanels();
    ASSERT_EQ(panels.size(), 6u);  // the game and five panels
    for (size_t i = 0; i < panels.size(); ++i) {
      const PanelRect& a = panels[i].second;
      EXPECT_GE(a.x, 0);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.x + a.width, static_cast<float>(width)) << panels[i].first;
      EXPECT_LE(a.y + a.height, static_cast<float>(height)) << panels[i].first;
      EXPECT_GE(a.width, 200) << panels[i].first;
      // Starting after i compares each pair once, which for six panels makes 15 comparisons.
      for (size_t j = i + 1; j < panels.size(); ++j) {
        const PanelRect& b = panels[j].second;
        // Two rectangles are apart when one ends where the other begins, or earlier, on either
        // axis. Shared edges are allowed: a panel from 0 to 200 and one starting at 200 do not
        // overlap.
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << panels[i].first << " and " << panels[j].first;
      }
    }
    std::vector<uint8_t> px;
    int cw = 0, ch = 0;
    ASSERT_TRUE(w->captured(px, cw, ch));
    EXPECT_EQ(cw, width);
    if (shots) {
      // The captured rows run from the bottom up and the picture's from the top down, so row y is
      // taken from ch - 1 - y.
      RgbaImage image(cw, ch);
      for (int y = 0; y < ch; ++y)
        std::memcpy(image.pixel(0, y), &px[static_cast<size_t>(ch - 1 - y) * static_cast<size_t>(cw) * 4],
                    static_cast<size_t>(cw) * 4);
      ASSERT_TRUE(writePng(fs::path(shots) / ("inspector-" + std::to_string(width) + ".png"), image, why)) << why;
    }
  }
}

TEST(PlayWithoutDisplay, SaysSoInOneLineAndPointsToTheDemoLeavingNoStore) {
  // These variables tell SDL which display and video driver to use. They are overridden for the
  // length of this test, so it does not need the virtual display and is not skipped without it.
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
      driver("SDL_VIDEODRIVER", nullptr);
  // The data folder is not redirected here, so a store may already exist on the machine. Comparing
  // before with after works in both cases.
  const bool hadStore = fs::exists(defaultStorePath());
  PlayOptions options;
  options.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
  std::ostringstream out, err;
  EXPECT_EQ(runPlay(options, out, err), 1);
  const std::string message = err.str();
  // One line break in all: the message is a single line and is properly ended.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("tesslar demo"), std::string::npos) << message;
  EXPECT_EQ(fs::exists(defaultStorePath()), hadStore) << "the store is opened only once a window is up";
}


// A designer's edits to a watched scene: a colour, a broken value, the fix. The window follows each
// good file, keeps the last good scene while one is broken, and the counter keeps counting.
TEST_F(PlayWindow, WatchReloadsEditsAndShowsProblemsOfABrokenFile) {
  const fs::path proj = data / "proj";
  fs::create_directories(proj / "scenes");
  auto write = [](const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
  };
  write(proj / "project.json", R"({"name": "Watch", "scenes": ["scenes/main.scene.json"], "assets": ["w.assets.json"]})");
  write(proj / "w.assets.json", R"({"variables": [{"name": "I_Ticks", "type": "Var_Integer", "value": 0}]})");
  auto scene = [&](const std::string& colour) {
    write(proj / "scenes" / "main.scene.json",
          "{\"objects\": [\n"
          "  {\"id\": \"c\", \"name\": \"Canvas\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"sizeDelta\": [0, 0]},\n"
          "   \"components\": [{\"type\": \"Canvas\"}],\n"
          "   \"children\": [{\"name\": \"Back\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"sizeDelta\": [0, 0]},\n"
          "     \"components\": [{\"type\": \"Image\", \"color\": " + colour + "}]}]},\n"
          "  {\"id\": \"t\", \"name\": \"Ticker\", \"components\": [\n"
          "    {\"type\": \"G_AddSetTimerRepeat\", \"selectTimerType\": \"OnEnable\", \"triggerDelay\": 0.1, \"repeatRate\": 0.1,\n"
          "     \"targetEvents\": [{\"target\": {\"ref\": \"t\"}, \"component\": \"G_AddSetCounterInteger\", \"method\": \"OnTriggerSetCounter\"}]},\n"
          "    {\"type\": \"G_AddSetCounterInteger\", \"selectCounterType\": \"Increment\", \"selectUseVariable\": \"UseReference\",\n"
          "     \"targetVariable\": {\"asset\": \"I_Ticks\"}, \"targetValue\": 1}]}]}\n");
  };
  // Written before the play starts, as the first scene must load cleanly; the first step then has
  // nothing to write.
  scene("[1, 0, 0, 1]");
  options.projectDir = proj.string();
  options.watch = true;

  struct Step {
    const char* colour;  // written at the step's start
    int r, g, b;         // the centre pixel the step waits for
    bool problems;
  };
  // The third step writes a broken colour and still waits for blue, because the last good scene
  // must stay on screen while the problem is shown. The fourth repairs the file and must clear the
  // problem.
  const std::vector<Step> steps{{nullptr, 255, 0, 0, false},
                                {"[0, 0, 1, 1]", 0, 0, 255, false},
                                {"[0, 0, \"blue\", 1]", 0, 0, 255, true},
                                {"[0, 1, 0, 1]", 0, 255, 0, false}};
  size_t step = 0;
  // False while the current step has yet to write its file. Together with the step index it is the
  // callback's whole progress.
  bool written = false;
  int ticksBefore = -1;
  std::string problemsSeen;
  std::vector<std::string> failures;
  auto started = std::chrono::steady_clock::now();
  // Reads the counter through the inspector's JSON text, which for an integer is plain digits. A
  // missing asset gives -1, which the final check for a positive count refuses.
  auto ticks = [](Engine& e) {
    auto* assets = e.service<AssetDatabase>();
    Asset* a = assets ? assets->find("I_Ticks") : nullptr;
    return a ? std::stoi(Inspector::fieldJson(*a, *a->typeInfo()->field("Value"))) : -1;
  };
  options.beforeFrame = [&](Engine& e, GameWindow& w, int64_t) {
    if (step >= steps.size()) return;
    const Step& s = steps[step];
    // A step's first frame writes the file, restarts its clock and asks for a picture. Comparing
    // begins on a later frame, so a picture from before the edit is not asked for here.
    if (!written) {
      if (s.colour) scene(s.colour);
      written = true;
      started = std::chrono::steady_clock::now();
      w.captureNextFrame();
      return;
    }
    std::vector<uint8_t> px;
    int width = 0, height = 0;
    bool match = false;
    if (w.captured(px, width, height)) {
      // Byte offset of the centre pixel: row times width plus column, times 4 bytes. In a frame 4
      // wide and 2 high that is (1 × 4 + 2) × 4 = 24.
      const size_t at = (static_cast<size_t>(height / 2) * static_cast<size_t>(width) + static_cast<size_t>(width / 2)) * 4;
      // The wide tolerance of 40 is enough, since the colours waited for differ by 255 in at least
      // two channels.
      match = std::abs(px[at] - s.r) < 40 && std::abs(px[at + 1] - s.g) < 40 && std::abs(px[at + 2] - s.b) < 40;
    }
    // Compared both ways: a problem on a good file holds the step back just as a missing one on
    // the broken file does.
    const bool problemsMatch = s.problems == !w.problems().empty();
    // A broken file shows no new colour: it waits for the overlay instead.
    if (match && problemsMatch) {
      if (s.problems) problemsSeen = w.problems();
      // After the repaired scene has loaded, the counter must be no lower than it was when the
      // broken step passed. A restart from the asset's 0 would show as a drop.
      if (step == 3 && ticks(e) < ticksBefore) failures.push_back("the reload restarted I_Ticks");
      ticksBefore = ticks(e);
      ++step;
      written = false;
      if (step == steps.size()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      return;
    }
    // Real time, ten seconds for each step, because reloading depends on the file watcher and not
    // on game time. Setting the step past the end makes later calls return at once.
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      failures.push_back("step " + std::to_string(step) + " never showed: problems \"" + w.problems() + "\"");
      step = steps.size();
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    // No match yet, so another picture is requested; each one serves a single comparison.
    w.captureNextFrame();
  };
  options.frames = 100000;  // the quit event ends it; a watching play never stops by itself
  ASSERT_EQ(play(), 0) << err.str();
  // The streamed text is evaluated only when the check fails, and then the list has a first entry.
  EXPECT_TRUE(failures.empty()) << failures.front() << "\n" << err.str();
  // The message must lead a designer to the spot: the file and line here, and below it the path to
  // the third value of the colour, which is the string "blue".
  EXPECT_NE(problemsSeen.find("scenes/main.scene.json:5:"), std::string::npos) << problemsSeen;
  EXPECT_NE(problemsSeen.find("/objects/0/children/0/components/0/color/2"), std::string::npos) << problemsSeen;
  EXPECT_GT(ticksBefore, 0);
  EXPECT_NE(err.str().find("reloaded scenes/main.scene.json"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tesslar
