#pragma once
// `tesslar run PROJECT`: the headless runner's flags (the runner itself is app/runner.hpp).
namespace CLI {
class App;
}

namespace tesslar {

void addRunCommand(CLI::App& app);

}  // namespace tesslar
