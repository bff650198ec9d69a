// The headless command's side of app/drawing.hpp. What draws is handed to the helper before any of
// it runs, so these are reached only by a path that forgot to hand over.
#include <ostream>
#include <stdexcept>

#include "app/drawing.hpp"
#include "app/event_map.hpp"
#include "app/play.hpp"
#include "app/screenshots.hpp"

namespace tesslar {

namespace {
[[noreturn]] void notHandedOver(const char* what) {
  throw std::logic_error(std::string(what) + " draws, but the command did not hand it to its drawing helper");
}
}  // namespace

bool drawingLinked() { return false; }

int screenSizeLimit() { notHandedOver("--screen"); }

bool writeFrameScreenshot(Engine&, const std::string&, std::ostream&) { notHandedOver("a screenshot"); }

bool renderSvg(const std::string&, std::string&, std::string&) { notHandedOver("--format svg"); }

int runPlay(const PlayOptions&, std::ostream&, std::ostream&) { notHandedOver("tesslar play"); }

}  // namespace tesslar
