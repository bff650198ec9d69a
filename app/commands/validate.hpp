#pragma once
// `tesslar validate PROJECT`.
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace tesslar {

void addValidateCommand(CLI::App& app);
int validateProject(const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace tesslar
