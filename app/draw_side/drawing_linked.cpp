// The drawing side of the command: what app/drawing.hpp leaves out of the headless command, with
// Graphviz, OSMesa and SDL's window linked in.
#include <ostream>

#include "app/drawing.hpp"
#include "app/event_map.hpp"
#include "app/screenshots.hpp"
#include "platform/draw/offscreen.hpp"

#ifdef TESSLAR_HAVE_GVC
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#endif

namespace tesslar {

bool drawingLinked() { return true; }

int screenSizeLimit() { return offscreenSizeLimit(); }

// The reason for a failure is written to err here, so a caller only has to act on false.
bool writeFrameScreenshot(Engine& engine, const std::string& file, std::ostream& err) {
  std::string why;
  if (writeScreenshot(engine, file, why)) return true;
  err << "tesslar: cannot write the screenshot " << file << ": " << why << "\n";
  return false;
}

// On failure svg is left as it was and why holds the reason; on success why is untouched.
bool renderSvg(const std::string& dot, std::string& svg, std::string& why) {
#ifdef TESSLAR_HAVE_GVC
  GVC_t* gvc = gvContext();
  Agraph_t* g = agmemread(dot.c_str());
  if (!g) {
    gvFreeContext(gvc);
    why = "Graphviz could not read the graph";
    return false;
  }
  // Graphviz returns 0 for success, and rendering needs the positions that the layout attaches to
  // the graph, so it runs only after a good layout.
  bool ok = gvLayout(gvc, g, "dot") == 0;
  char* data = nullptr;
  unsigned int length = 0;
  if (ok) ok = gvRenderData(gvc, g, "svg", &data, &length) == 0;
  // Copied before the release below, because the buffer belongs to Graphviz.
  if (ok) svg.assign(data, length);
  if (data) gvFreeRenderData(data);
  // The release order matters: the layout is freed while its graph is open, and the context goes
  // last.
  gvFreeLayout(gvc, g);
  agclose(g);
  gvFreeContext(gvc);
  if (!ok) why = "Graphviz could not lay out or draw the graph";
  return ok;
#else
  (void)dot;
  (void)svg;
  why = "this build has no Graphviz library; `--format dot` writes the graph for the dot command";
  return false;
#endif
}

}  // namespace tesslar
