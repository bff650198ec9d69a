#pragma once
// `tesslar schema`.
#include <iosfwd>

namespace CLI {
class App;
}

namespace tesslar {

void addSchemaCommand(CLI::App& app);
int printSchema(std::ostream& out);

}  // namespace tesslar
