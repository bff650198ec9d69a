#include "app/session.hpp"

#include <ostream>

#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/device/analytics.hpp"
#include "platform/device/haptics.hpp"
#include "platform/input/input.hpp"
#include "platform/nav/nav.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/render/gui.hpp"
#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui_system.hpp"

namespace tesslar {

namespace {

void installDevice(Engine& engine, const SessionPlan& plan, const std::shared_ptr<RunRecords>& records) {
  std::shared_ptr<HapticsOutput> pulses;
  std::shared_ptr<AnalyticsOutput> reports;
  switch (plan.device) {
    case DeviceBackends::Records:
      pulses = std::make_shared<RecordedHaptics>(records, engine.time());
      reports = std::make_shared<RecordedAnalytics>(records, engine.time());
      break;
    case DeviceBackends::Desktop:
      pulses = std::make_shared<DesktopVibrator>(engine.log());
      reports = std::make_shared<AnalyticsFile>(
          engine, plan.analyticsFile.empty() ? defaultAnalyticsPath() : plan.analyticsFile);
      break;
  }
  engine.setService(std::make_shared<Haptics>(std::move(pulses)));
  engine.setService(std::make_shared<Analytics>(std::move(reports)));
}

// Each system also makes itself on first use, but a fixed order keeps frames repeatable.
void installEngineSystems(Engine& engine) {
  // Input first: it takes what the frame's script or window fed in before physics runs.
  installInput(engine);
  installPhysics(engine);
  installPhysics2D(engine);
  installUi(engine);  // lays out canvases and takes UI presses before colliders
  installNavigation(engine);  // moves the agents after Update, before the tweens
  installTweens(engine);
  installGui(engine);  // the draw phase: the immediate-mode GUI pass, then the window (if any)
}

}  // namespace

Log::Sink printLog(std::ostream& err, bool errorsOnly) {
  return [&err, errorsOnly](const LogEntry& e) {
    if (!errorsOnly || e.level == LogLevel::Error)
      err << "[" << e.frame << "] " << logLevelName(e.level) << ": " << printable(e.text) << "\n";
  };
}

bool AppSession::open(const std::filesystem::path& dir, SessionPlan plan) {
  plan_ = std::move(plan);
  if (!headless_.open(dir)) return false;
  Engine& e = engine();
  if (plan_.logSink)
    e.log().setSink([this](const LogEntry& entry) {
      if (holdLog_) held_.push_back(entry);
      else plan_.logSink(entry);
    });
  e.setService(records_);
  installDevice(e, plan_, records_);
  installEngineSystems(e);
  if (plan_.seed) e.random().setSeed(*plan_.seed);
  if (plan_.screen) e.setScreenSize(*plan_.screen);
  if (plan_.clock) e.setClock(std::make_shared<FixedClock>(*plan_.clock, &e.time().unscaledTime));
  return true;
}

void AppSession::openStore() {
  if (storeOpen_) return;
  Engine& e = engine();
  if (plan_.storeFile) e.setPrefs(openSqliteStore(*plan_.storeFile));
  e.prefs().setErrorHandler([&e, failures = storeFailures_](const std::string& m) {
    ++*failures;
    e.log().error(m);
  });
  storeOpen_ = true;
}

bool AppSession::start(int sceneIndex) {
  openStore();
  // A start scene that fails to load is reported by the command, once, in the loader's form; the
  // log's copy of the same problems is dropped. Otherwise the held lines follow in order.
  holdLog_ = true;
  const bool ok = headless_.start(sceneIndex);
  holdLog_ = false;
  if (ok && plan_.logSink)
    for (const LogEntry& entry : held_) plan_.logSink(entry);
  held_.clear();
  return ok;
}

}  // namespace tesslar
