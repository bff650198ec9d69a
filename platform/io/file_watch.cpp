/*
 * Keeps one inotify descriptor and a table from watch number to folder path. start() fills the
 * table by walking the tree; changes() drains the queued events, uses the table to turn each
 * event's name into a full path, and watches folders that appear later. Until start() has opened
 * the descriptor, changes() returns an empty list.
 */
#include "platform/io/file_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tesslar {

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
}

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

void FileWatch::watchTree(const fs::path& dir) {
  int wd = inotify_add_watch(fd_, dir.c_str(), kMask);
  if (wd >= 0) dirs_.emplace_back(wd, dir);
  std::error_code ec;
  // Links are skipped, so a link back to a parent cannot make the recursion endless.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (!it->is_symlink() && it->is_directory()) watchTree(it->path());
}

bool FileWatch::start(const fs::path& root, std::string& why) {
  // Non-blocking, so read() in changes() fails once the queue is empty, which ends its loop.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    why = std::string("cannot watch files: ") + std::strerror(errno);
    return false;
  }
  watchTree(root);
  if (dirs_.empty()) {
    why = "cannot watch " + root.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<fs::path> FileWatch::changes() {
  std::vector<fs::path> out;
  if (fd_ < 0) return out;
  alignas(inotify_event) char buf[8192];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      // Records vary in length with the name; stepping first keeps every continue below moving
      // forward.
      p += sizeof(inotify_event) + e->len;
      auto dir = std::find_if(dirs_.begin(), dirs_.end(), [&](const auto& d) { return d.first == e->wd; });
      if (dir == dirs_.end() || e->len == 0) continue;
      fs::path path = dir->second / e->name;
      if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
        watchTree(path);
        continue;
      }
      if (e->mask & IN_ISDIR) continue;
      // Creating and then writing a file queues two events but lists its path once.
      if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    }
  }
  return out;
}

}  // namespace tesslar
