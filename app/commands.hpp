/*
 * Subcommand bodies: each writes its result to out and returns the process exit code.
 */
#pragma once
#include <iosfwd>
#include <string>

namespace tesslar {

int validateProject(const std::string& dir, std::ostream& out, std::ostream& err);
int listComponents(bool asJson, std::ostream& out);
int printSchema(std::ostream& out);
int printEvents(const std::string& dir, bool asJson, std::ostream& out, std::ostream& err);

}  // namespace tesslar
