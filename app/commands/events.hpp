#pragma once
// `tesslar events PROJECT [--json | --format text|json|dot|svg] [--scene S]`.
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace tesslar {

enum class EventFormat { Text, Json, Dot, Svg };

void addEventsCommand(CLI::App& app);

// Builds the project's event map (or one scene's: a build index or a scene name) and prints it.
int printEventMap(const std::string& dir, const std::string& scene, EventFormat format, std::ostream& out,
                  std::ostream& err);
// Every scene, as text or JSON.
int printEvents(const std::string& dir, bool asJson, std::ostream& out, std::ostream& err);

// The DOT text drawn as SVG by Graphviz's `dot` program from the PATH; false with one line of why
// (how to get the program, when it is not there).
bool renderSvg(const std::string& dot, std::string& svg, std::string& why);

}  // namespace tesslar
