// `tesslar validate`: every problem of a project's scenes, prefabs and assets files at once.
#include "app/commands/validate.hpp"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "app/commands/subcommand.hpp"
#include "app/exit_codes.hpp"
#include "kit/scenes/level_checks.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/core/text.hpp"

namespace tesslar {

namespace fs = std::filesystem;

namespace {
// Prefab files of a project, sorted, as project-relative paths.
std::vector<std::string> prefabFiles(const Project& p) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(p.root, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    if (name.size() > 12 && name.ends_with(".prefab.json"))
      out.push_back(fs::relative(it->path(), p.root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

int validateProject(const std::string& dir, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  HeadlessSession session;
  // A broken assets file does not hide the scenes' problems: they are checked against what loaded.
  bool ok = session.openForChecks(dir);
  json::Diagnostics& diags = session.diagnostics();
  size_t scenes = 0, prefabs = 0;
  if (ok) {
    Engine& engine = session.engine();
    Tesslar::Levels::LevelLoaderCheck loaders;
    // A prefab the scenes (or an earlier prefab) used was checked there; checking it again on its
    // own would only repeat the same problems.
    std::set<std::string> checked;
    for (auto& s : session.project().scenes) {
      const auto index = static_cast<int32_t>(scenes);
      validateFile(engine, session.project(), session.assets(), s.path, diags, Registry::global(),
                   [&](const std::vector<LoadedComponent>& made) { loaders.addScene(index, s.path, made); }, &checked);
      ++scenes;
    }
    loaders.report(diags);
    for (auto& p : prefabFiles(session.project())) {
      ++prefabs;
      if (checked.count(fs::path(p).lexically_normal().generic_string())) continue;
      validateFile(engine, session.project(), session.assets(), p, diags, Registry::global(), {}, &checked);
    }
  }
  err << diags.format();
  if (diags.hasErrors()) {
    err << diags.errorCount() << (diags.errorCount() == 1 ? " problem" : " problems") << " in " << printable(dir) << "\n";
    return kExitLoad;
  }
  out << printable(dir) << ": " << scenes << " scenes, " << prefabs << " prefabs and " << session.assets().all().size()
      << " assets are valid\n";
  return kExitOk;
}

void addValidateCommand(CLI::App& app) {
  auto dir = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand("validate", "Load every scene, prefab and assets file of a project; print every problem.");
  cmd->add_option("project", *dir, "The project directory.")->required();
  cmd->callback([dir] { runSubcommand([&] { return validateProject(*dir, std::cout, std::cerr); }); });
}

}  // namespace tesslar
