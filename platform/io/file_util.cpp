#include "platform/io/file_util.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.hpp"

namespace tesslar {

namespace {
// The system's "Permission denied" inside a sentence.
std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}
}  // namespace

namespace fs = std::filesystem;

std::optional<fs::path> resolveInside(const fs::path& root, std::string_view relative, std::string* why) {
  auto refuse = [&](std::string msg) -> std::optional<fs::path> {
    if (why) *why = std::move(msg);
    return std::nullopt;
  };
  std::string rel(relative);
  if (rel.empty()) return refuse("an empty path");
  if (rel.find('\0') != std::string::npos) return refuse("the path contains a NUL character");
  fs::path p(rel);
  if (p.is_absolute() || rel.front() == '/' || rel.front() == '\\')
    return refuse("the path \"" + rel + "\" is absolute; paths are relative to the project directory");
  // Lexically first, so that "a/../../x" is refused without touching the disk.
  fs::path normal = p.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..")
    return refuse("the path \"" + rel + "\" leaves the project directory");
  std::error_code ec;
  fs::path canonRoot = fs::weakly_canonical(root, ec);
  if (ec) return refuse("the project directory cannot be read");
  // Then through links: every existing part of the path must resolve inside the project.
  fs::path full = fs::weakly_canonical(canonRoot / normal, ec);
  if (ec) return refuse("the path \"" + rel + "\" cannot be read (" + lowerFirst(ec.message()) + ")");
  auto r = full.lexically_relative(canonRoot);
  if (r.empty() || *r.begin() == "..")
    return refuse("the path \"" + rel + "\" leads out of the project directory (through a link)");
  return full;
}

bool readFileCapped(const fs::path& file, size_t maxBytes, std::string& out, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    // exists() is false too when a folder on the way cannot be searched.
    why = ec ? "the file cannot be read (" + lowerFirst(ec.message()) + ")" : "the file does not exist";
    return false;
  }
  if (!fs::is_regular_file(file, ec)) {
    why = "not a regular file";
    return false;
  }
  auto size = fs::file_size(file, ec);
  if (ec) {
    why = "the file cannot be read";
    return false;
  }
  if (size > maxBytes) {
    why = "the file is larger than the limit of " + formatInt(static_cast<int64_t>(maxBytes)) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "the file cannot be opened";
    return false;
  }
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(in.gcount()) != size) {
    why = "the file could not be read whole";
    return false;
  }
  return true;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string cause(int err) { return std::strerror(err); }

}  // namespace

bool writeFileSafely(const fs::path& file, std::string_view bytes, std::string& why) {
  const std::string name = file.string();
  struct stat st {};
  bool exists = ::lstat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    why = "cannot write " + name + ": " + cause(errno);
    return false;
  }
  if (exists && S_ISLNK(st.st_mode)) {
    why = "cannot write " + name + ": it is a symbolic link, which is not followed; nothing was written";
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    why = "cannot write " + name + ": it is a folder";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, FIFO or socket is a destination, not a file to replace.
    int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      why = "cannot write " + name + ": " + cause(errno);
      return false;
    }
    bool ok = writeAll(fd, bytes);
    int err = errno;
    ::close(fd);
    if (!ok) why = "cannot write " + name + ": " + cause(err);
    return ok;
  }
  const std::string tmp = name + ".tmp";
  mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST)
      why = "cannot write " + name + ": its temporary file " + tmp +
            " already exists (left by another run, or a link); nothing was written";
    else
      why = "cannot write " + name + ": " + cause(err);
    return false;
  }
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), name.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    why = "cannot write " + name + ": " + cause(err);
  }
  return ok;
}

}  // namespace tesslar
