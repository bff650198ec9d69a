// The engine module's two entry points, the only symbols it exports (app/command/module.map); the
// front (app/front/front.cpp) checks the build and hands over the whole command line.
#include "app/build_id.hpp"
#include "app/cli.hpp"

extern "C" {

__attribute__((visibility("default"))) const char* tesslar_module_build() { return tesslar::buildId(); }

__attribute__((visibility("default"))) int tesslar_module_main(int argc, char** argv) {
  return tesslar::runCommand(argc, argv);
}

}
