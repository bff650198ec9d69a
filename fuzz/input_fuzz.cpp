// The runner's input script reader: any bytes give a list of events or problems, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/runner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string problems;
  bool ok = tesslar::checkInputScript("input.json", text, problems);
  if (ok != problems.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
