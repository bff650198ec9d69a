// The browser build's command under node: every headless subcommand, in one program.
#include "app/cli.hpp"

int main(int argc, char** argv) { return tesslar::runCommand(argc, argv); }
