#pragma once
// `tesslar components [--json]`.
#include <iosfwd>

namespace CLI {
class App;
}

namespace tesslar {

void addComponentsCommand(CLI::App& app);
int listComponents(bool asJson, std::ostream& out);

}  // namespace tesslar
