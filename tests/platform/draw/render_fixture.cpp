#include "render_fixture.hpp"

#include <unistd.h>

#include "platform/io/project.hpp"

namespace tesslar::testing {

TempProject::TempProject(const std::string& name) {
  // A new folder each time: the shared renderer keeps what it read of a path for the whole process.
  static int made = 0;
  dir = std::filesystem::temp_directory_path() /
        ("tesslar-render-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  std::filesystem::create_directories(dir / "images");
  dir = std::filesystem::canonical(dir);
}

TempProject::~TempProject() {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void TempProject::writeImage(const std::string& file, const RgbaImage& img) const {
  std::string why;
  ASSERT_TRUE(writePng(dir / file, img, why)) << why;
}

void TempProject::install(Engine& e) const {
  auto p = std::make_shared<Project>();
  p->root = dir;
  e.setService(p);
}

}  // namespace tesslar::testing
