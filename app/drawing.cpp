/*
 * Replaces the running command with a second executable when something has to be drawn. The
 * command line is kept early on; a hand-over puts the build mark and this build's id after argv[0]
 * and calls execv. The started process finds the mark, compares the ids, strips both entries and
 * runs the rest as an ordinary command. keepCommandLine has to run before handOverToDrawing, or
 * the helper receives no arguments.
 */
#include "app/drawing.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/build_id.hpp"
#include "app/cli.hpp"

namespace tesslar {

namespace fs = std::filesystem;

namespace {

// Leads the helper's command line, followed by the build it is run for.
constexpr const char* kBuildMark = "--drawing-helper-of";

// Holds the caller's pointers, not copies of the strings, so argv must outlive it.
std::vector<char*>& keptCommandLine() {
  static std::vector<char*> args;
  return args;
}

fs::path runningExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

}  // namespace

void keepCommandLine(int argc, char** argv) { keptCommandLine().assign(argv, argv + argc); }

// For /opt/t/bin/tesslar the first parent_path drops the file name and the second drops bin,
// giving /opt/t/lib/tesslar/tesslar-draw.
fs::path drawingHelperPath() {
  fs::path exe = runningExecutable();
  if (exe.empty()) return {};
  return exe.parent_path().parent_path() / "lib" / "tesslar" / "tesslar-draw";
}

int handOverToDrawing(const char* what, std::ostream& err) {
  const std::vector<char*>& kept = keptCommandLine();
  const fs::path helper = drawingHelperPath();
  // argv[0] stays the command's own, so usage lines read the same from the helper.
  std::vector<char*> args{kept.empty() ? const_cast<char*>("tesslar") : kept[0], const_cast<char*>(kBuildMark),
                          const_cast<char*>(buildId())};
  for (size_t i = 1; i < kept.size(); ++i) args.push_back(kept[i]);
  args.push_back(nullptr);
  // A successful execv discards this process's memory, and any text still buffered in std::cout
  // with it.
  std::cout.flush();
  // Stands when the helper's path is empty and execv is never tried.
  int error = ENOENT;
  if (!helper.empty()) {
    execv(helper.c_str(), args.data());
    error = errno;
  }
  err << "tesslar: " << what << " draws, and its drawing helper " << (helper.empty() ? "tesslar-draw" : helper.string())
      << " cannot be run (" << std::strerror(error)
      << "); reinstall tesslar (cmake --install) so that lib/tesslar/tesslar-draw sits beside bin/tesslar\n";
  return kExitNoDrawing;
}

int runDrawingHelper(int argc, char** argv) {
  if (argc >= 3 && std::string_view(argv[1]) == kBuildMark) {
    if (std::string_view(argv[2]) != buildId()) {
      std::cerr << "tesslar: the drawing helper " << runningExecutable().string()
                << " comes from another build of tesslar (the command's build " << argv[2] << ", the helper's "
                << buildId() << "); reinstall tesslar so that both come from one build\n";
      return kExitNoDrawing;
    }
    std::vector<char*> rest{argv[0]};
    // For tesslar, mark, id, play argc is 4: rest holds tesslar and play, and argc - 2 passes 2,
    // not counting the closing null.
    rest.insert(rest.end(), argv + 3, argv + argc);
    rest.push_back(nullptr);
    return runCommand(argc - 2, rest.data());
  }
  return runCommand(argc, argv);
}

}  // namespace tesslar
