// The game in the browser: the packed project (the bundled game at /share/tesslar/assets, or a kit
// project packed at /project) in the page's canvas, stepped by the browser's frame callback; its
// store is localStorage, its sound Web Audio, its haptics the browser's vibrator.
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/bundled.hpp"
#include "app/session.hpp"
#include "game/puzzle/model/rules.hpp"
#include "game/puzzle/model/solver.hpp"
#include "game/puzzle/player_controller.hpp"
#include "game/puzzle/scene_model.hpp"
#include "platform/audio/audio.hpp"
#include "platform/camera/camera.hpp"
#include "platform/device/haptics.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/web/canvas.hpp"
#include "platform/web/frame_loop.hpp"
#include "platform/web/local_storage_store.hpp"
#include "platform/web/vibrator.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

struct Page {
  AppSession session;
  std::unique_ptr<WebCanvas> canvas;
  int64_t frames = 0;
  std::string text;  // what the last hook returned
  // Main-thread milliseconds of the recent frames (input, step, draw), for the page's figures.
  double frameMs[120] = {};
};
Page* page = nullptr;

// clang-format off
EM_JS(void, tesslar_page_event, (const char* name, const char* text), {
  const hook = Module[UTF8ToString(name)];
  if (hook) hook(UTF8ToString(text));
});
// clang-format on

void fail(const std::string& what) {
  std::cerr << "tesslar: " << what << "\n";
  tesslar_page_event("tesslarFailed", what.c_str());
}

bool frame(double seconds) {
  const double start = emscripten_get_now();
  Engine& engine = page->session.engine();
  if (page->canvas->fit())
    engine.setScreenSize({static_cast<float>(page->canvas->width()), static_cast<float>(page->canvas->height())});
  if (InputFeed* feed = engine.service<InputFeed>()) page->canvas->feedInput(*feed);
  // A hidden tab or a stall counts as a slow frame, not as lost seconds.
  engine.step(std::clamp(seconds, 0.0, 0.1));
  page->canvas->draw(engine);
  page->frameMs[page->frames % 120] = emscripten_get_now() - start;
  ++page->frames;
  if (page->frames == 1) tesslar_page_event("tesslarFirstFrame", "");
  return true;
}

}  // namespace

// What the page shows now, as JSON: the scene, the stored level, frames, the drawing buffer, and
// the main thread's milliseconds a frame over the last 120 (mean and most).
extern "C" EMSCRIPTEN_KEEPALIVE const char* tesslar_state() {
  if (!page) return "{}";
  Engine& e = page->session.engine();
  nlohmann::json j = {{"scene", e.activeScene().name()},
                      {"buildIndex", e.activeScene().buildIndex()},
                      {"level", e.prefs().getInt("CurrentLevel", 0)},
                      {"frames", page->frames},
                      {"width", page->canvas->width()},
                      {"height", page->canvas->height()},
                      {"pixelRatio", page->canvas->pixelRatio()}};
  const int64_t n = std::min<int64_t>(page->frames, 120);
  double sum = 0, most = 0;
  for (int64_t i = 0; i < n; ++i) sum += page->frameMs[i], most = std::max(most, page->frameMs[i]);
  j["frameMs"] = n ? sum / static_cast<double>(n) : 0.0;
  j["frameMsMax"] = most;
  page->text = j.dump();
  return page->text.c_str();
}

// The drags that win the level on screen, for the browser test: one list of points a drag, in CSS
// pixels from the canvas's top-left corner; empty when no board is up.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tesslar_winning_drags() {
  using namespace game::puzzle;
  nlohmann::json drags = nlohmann::json::array();
  page->text = "[]";
  Engine& e = page->session.engine();
  std::string why;
  std::optional<game::SceneBoard> board = game::boardFromScene(e, why);
  Camera* camera = Camera::main(e);
  if (!board || !camera) return page->text.c_str();
  const double ratio = page->canvas->pixelRatio();
  const float height = static_cast<float>(page->canvas->height());
  auto css = [&](Vector3 world) {
    Vector3 s = camera->worldToScreenPoint(world);
    return nlohmann::json::array({s.x / ratio, (height - s.y) / ratio});
  };
  Board rules(board->level);
  Solution solution = solve(rules);
  State state = State::initial(rules);
  for (size_t i = 0; i < solution.moves.size();) {
    const int who = solution.moves[i].who;
    auto type = who == 0 ? game::PlayerController::PlayerType::player_1 : game::PlayerController::PlayerType::player_2;
    game::PlayerController* pc = nullptr;
    for (game::PlayerController* p : e.findObjectsOfType<game::PlayerController>())
      if (p->selectPlayerType == type) pc = p;
    if (!pc) return page->text.c_str();
    nlohmann::json drag = nlohmann::json::array({css(pc->transform().position())});
    for (; i < solution.moves.size() && solution.moves[i].who == who; ++i) {
      stepToward(rules, state, who, solution.moves[i].dir);
      drag.push_back(css(board->worldOf(rules.cell(state.at(who)), 0)));
    }
    drags.push_back(std::move(drag));
  }
  page->text = drags.dump();
  return page->text.c_str();
}

int main() {
  ensureAllTypesRegistered();
  page = new Page();  // lives as long as the page
  std::error_code ec;
  const fs::path packed = "/project";
  const fs::path dir = fs::is_regular_file(packed / "project.json", ec) ? packed : bundledDir("assets");
  if (dir.empty()) {
    fail("the page holds no game: pack one with scripts/web.sh");
    return 1;
  }
  SessionPlan plan;
  plan.logSink = printLog(std::cout);
  if (!page->session.open(dir, std::move(plan))) {
    fail(page->session.diagnostics().format());
    return 1;
  }
  Engine& engine = page->session.engine();
  std::string why;
  page->canvas = WebCanvas::open("#canvas", why);
  if (!page->canvas) {
    fail(why);
    return 1;
  }
  engine.setScreenSize({static_cast<float>(page->canvas->width()), static_cast<float>(page->canvas->height())});
  engine.setPrefs(openLocalStorageStore());
  page->session.openStore();
  installAudioDevice(engine);
  haptics(engine).setOutput(std::make_shared<BrowserVibrator>());
  if (!page->session.start(0)) {
    fail(page->session.diagnostics().format());
    return 1;
  }
  runFrameLoop(frame);
  return 0;
}
