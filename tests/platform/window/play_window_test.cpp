// `tesslar play` in a real window on a virtual X display (Xvfb), driven by SDL events.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "platform/camera/camera.hpp"
#include "platform/core/prefs.hpp"
#include "platform/io/project.hpp"
#include "platform/window/inspector.hpp"
#include "platform/window/window.hpp"
#include "tests/platform/window/pointer_events.hpp"
#include "tests/platform/window/virtual_display.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;
using OJ = nlohmann::json;

class PlayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::missing.empty())
      GTEST_SKIP() << VirtualDisplay::missing << "; the window tests are skipped";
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
  int play() {
    out.str("");
    err.str("");
    return runPlay(options, out, err);
  }
  OJ dump() const {
    std::ifstream f(options.dumpFile);
    return OJ::parse(f);
  }
  fs::path data;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  PlayOptions options;
  std::ostringstream out, err;
};

void push(GameWindow& w, Press what, Vector2 windowPoint, bool touch) { pushPointer(w, what, windowPoint, touch, 77); }

Component* componentNamed(GameObject& o, const char* type) {
  for (auto& c : o.components())
    if (c->typeInfo() && c->typeInfo()->name == type && !c->markedForDestroy()) return c.get();
  return nullptr;
}

// The first character and a neighbouring tile of the other kind with nothing on it.
bool pickStep(Engine& e, GameObject*& character, Vector3& to) {
  character = nullptr;
  std::vector<GameObject*> tiles;
  for (GameObject* o : e.sceneObjects()) {
    if (!o->activeInHierarchy()) continue;
    if (componentNamed(*o, "PlayerController") && o->layer() == 11) character = o;
    if (componentNamed(*o, "Ground")) tiles.push_back(o);
  }
  if (!character) return false;
  const Vector3 p = character->transform().position();
  auto kindOf = [](GameObject* t) {
    Component* g = componentNamed(*t, "Ground");
    return Inspector::fieldJson(*g, *g->typeInfo()->field("groundType"));
  };
  auto flat = [](Vector3 a, Vector3 b) { return Vector2::distance({a.x, a.z}, {b.x, b.z}); };
  GameObject* under = nullptr;
  for (GameObject* t : tiles)
    if (flat(t->transform().position(), p) < 0.3f) under = t;
  if (!under) return false;
  for (GameObject* t : tiles) {
    Vector3 q = t->transform().position();
    if (std::fabs(flat(q, p) - 1) > 0.05f || kindOf(t) == kindOf(under)) continue;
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

TEST_P(PlayDrag, ThroughSdlEventsMovesTheCharacterOnLevelOneAndRecordsIt) {
  const bool touch = GetParam();
  options.dumpFile = (data / "dump.json").string();
  options.recordFile = (data / "input.json").string();
  GameObject* character = nullptr;
  Vector3 from, to;
  std::string path;
  bool picked = false;
  int64_t pressAt = -1;
  options.beforeFrame = [&](Engine& e, GameWindow& w, int64_t frame) {
    auto windowOf = [&](Vector3 world) {
      Camera* cam = Camera::main(e);
      Vector3 s = cam ? cam->worldToScreenPoint(world) : Vector3{};
      return w.toWindow({s.x, s.y});
    };
    if (!picked && frame >= 30 && e.activeScene().name() == "level01") {
      picked = pickStep(e, character, to);
      if (!picked) return;
      from = character->transform().position();
      path = character->path();
      pressAt = frame + 1;
    }
    if (pressAt < 0) return;
    const int64_t k = frame - pressAt;
    if (k == 0) push(w, Press::Down, windowOf(from), touch);
    if (k >= 1 && k <= 10)
      push(w, Press::Move, windowOf(Vector3::lerp(from, to, static_cast<float>(k) / 10)), touch);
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
  std::ifstream reports(data / "tesslar" / "analytics.jsonl");
  std::string report;
  ASSERT_TRUE(std::getline(reports, report));
  EXPECT_EQ(OJ::parse(report)["report"], "game_started");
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
  std::vector<std::string> kinds;
  for (const OJ& e : script) {
    std::string kind = e["type"];
    if (kind == "touch") kind += " " + e["id"].dump() + " " + e["phase"].get<std::string>();
    if (kind != "pointer_move" && kind != "touch 0 moved") kinds.push_back(kind);
  }
  const std::vector<std::string> expected = touch ? std::vector<std::string>{"touch 0 began", "touch 0 ended"}
                                                  : std::vector<std::string>{"pointer_down", "pointer_up"};
  EXPECT_EQ(kinds, expected);
  EXPECT_NE(out.str().find("replay: tesslar run"), std::string::npos);
  EXPECT_NE(out.str().find("--prefs-seed " + options.recordFile + ".prefs.sqlite"), std::string::npos) << out.str();
  // Replayed headless from the store the play started from, for as many frames, it ends in the
  // state the window ended in: every object, its pose and its fields, and the store.
  RunOptions replay;
  replay.projectDir = options.projectDir;
  replay.inputFile = options.recordFile;
  replay.prefsSeed = options.recordFile + ".prefs.sqlite";
  replay.frames = d["frame"].get<int64_t>();
  replay.dumpFile = (data / "replay.json").string();
  std::ostringstream rout, rerr;
  ASSERT_EQ(runProject(replay, rout, rerr), 0) << rerr.str();
  std::ifstream rf(replay.dumpFile);
  OJ r = OJ::parse(rf);
  EXPECT_EQ(r["frame"], d["frame"]);
  EXPECT_EQ(r["activeScene"], d["activeScene"]);
  EXPECT_EQ(r["prefs"], d["prefs"]);
  ASSERT_EQ(r["objects"].size(), d["objects"].size());
  for (size_t i = 0; i < d["objects"].size(); ++i)
    EXPECT_EQ(r["objects"][i], d["objects"][i]) << "object " << d["objects"][i]["path"];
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

TEST_F(PlayWindow, EscapeQuitsAndProgressIsKeptInTheUsersStore) {
  options.dumpFile = (data / "dump.json").string();
  options.beforeFrame = [](Engine&, GameWindow&, int64_t frame) {
    if (frame != 20) return;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&key);
  };
  options.frames = 600;
  ASSERT_EQ(play(), 0) << err.str();
  EXPECT_LE(dump()["frame"].get<int>(), 22);
  EXPECT_TRUE(fs::exists(data / "tesslar" / "prefs.sqlite")) << "the store under the user's data folder";
  EXPECT_EQ(dump()["prefs"]["CurrentLevel"], 1) << "a fresh install starts at level 1";
}

TEST_F(PlayWindow, TheInspectorOverlayDrawsWithoutDisturbingThePlay) {
  options.inspect = true;
  options.frames = 30;
  options.dumpFile = (data / "dump.json").string();
  ASSERT_EQ(play(), 0) << err.str();
  EXPECT_EQ(dump()["frame"], 30);
}

TEST(PlayWithoutDisplay, SaysSoInOneLineAndPointsToTheDemoLeavingNoStore) {
  ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
      driver("SDL_VIDEODRIVER", nullptr);
  const bool hadStore = fs::exists(defaultStorePath());
  PlayOptions options;
  options.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
  std::ostringstream out, err;
  EXPECT_EQ(runPlay(options, out, err), 1);
  const std::string message = err.str();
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
  scene("[1, 0, 0, 1]");
  options.projectDir = proj.string();
  options.watch = true;

  struct Step {
    const char* colour;  // written at the step's start
    int r, g, b;         // the centre pixel the step waits for
    bool problems;
  };
  const std::vector<Step> steps{{nullptr, 255, 0, 0, false},
                                {"[0, 0, 1, 1]", 0, 0, 255, false},
                                {"[0, 0, \"blue\", 1]", 0, 0, 255, true},
                                {"[0, 1, 0, 1]", 0, 255, 0, false}};
  size_t step = 0;
  bool written = false;
  int ticksBefore = -1;
  std::string problemsSeen;
  std::vector<std::string> failures;
  auto started = std::chrono::steady_clock::now();
  auto ticks = [](Engine& e) {
    auto* assets = e.service<AssetDatabase>();
    Asset* a = assets ? assets->find("I_Ticks") : nullptr;
    return a ? std::stoi(Inspector::fieldJson(*a, *a->typeInfo()->field("Value"))) : -1;
  };
  options.beforeFrame = [&](Engine& e, GameWindow& w, int64_t) {
    if (step >= steps.size()) return;
    const Step& s = steps[step];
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
      const size_t at = (static_cast<size_t>(height / 2) * static_cast<size_t>(width) + static_cast<size_t>(width / 2)) * 4;
      match = std::abs(px[at] - s.r) < 40 && std::abs(px[at + 1] - s.g) < 40 && std::abs(px[at + 2] - s.b) < 40;
    }
    const bool problemsMatch = s.problems == !w.problems().empty();
    // A broken file shows no new colour: it waits for the overlay instead.
    if (match && problemsMatch) {
      if (s.problems) problemsSeen = w.problems();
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
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      failures.push_back("step " + std::to_string(step) + " never showed: problems \"" + w.problems() + "\"");
      step = steps.size();
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
      return;
    }
    w.captureNextFrame();
  };
  options.frames = 100000;  // the quit event ends it; a watching play never stops by itself
  ASSERT_EQ(play(), 0) << err.str();
  EXPECT_TRUE(failures.empty()) << failures.front() << "\n" << err.str();
  EXPECT_NE(problemsSeen.find("scenes/main.scene.json:5:"), std::string::npos) << problemsSeen;
  EXPECT_NE(problemsSeen.find("/objects/0/children/0/components/0/color/2"), std::string::npos) << problemsSeen;
  EXPECT_GT(ticksBefore, 0);
  EXPECT_NE(err.str().find("reloaded scenes/main.scene.json"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace tesslar
