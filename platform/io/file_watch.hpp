#pragma once
// Changes to the files under a directory, through the kernel's inotify: nothing is read from disk
// until something changed, so a watching window costs no frame time while the files rest.
#include <filesystem>
#include <string>
#include <vector>

namespace tesslar {

class FileWatch {
 public:
  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Watches `root` and every folder under it (folders made later too). False with the reason.
  bool start(const std::filesystem::path& root, std::string& why);
  // The files written, moved in or removed since the last call, without waiting; editors that save
  // through a temporary file and a rename show as the final name.
  std::vector<std::filesystem::path> changes();

 private:
  void watchTree(const std::filesystem::path& dir);

  int fd_ = -1;
  std::vector<std::pair<int, std::filesystem::path>> dirs_;
};

}  // namespace tesslar
