/*
 * Hands the arguments to runCommand and returns its result as exit code.
 */
#include "app/cli.hpp"

int main(int argc, char** argv) { return tesslar::runCommand(argc, argv); }
