#include "platform/io/file_util.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>) && defined(SYS_openat2)
#include <linux/openat2.h>
#define TESSLAR_HAVE_OPENAT2 1
#endif
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/io/json_doc.hpp"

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
  return InsideResolver(root).resolve(relative, why);
}

InsideResolver::InsideResolver(const fs::path& root) {
  std::error_code ec;
  // The root is resolved once and reused by each resolve. On failure canonRoot_ stays empty, and
  // resolve refuses every path that gets past its checks on the text.
  fs::path canon = fs::weakly_canonical(root, ec);
  if (!ec) canonRoot_ = std::move(canon);
}

std::optional<fs::path> InsideResolver::resolve(std::string_view relative, std::string* why) const {
  auto refuse = [&](std::string msg) -> std::optional<fs::path> {
    if (why) *why = std::move(msg);
    return std::nullopt;
  };
  std::string rel(relative);
  if (rel.empty()) return refuse("an empty path");
  // The system calls end a string at the first NUL, so they would see a shorter path than the one
  // checked here.
  if (rel.find('\0') != std::string::npos) return refuse("the path contains a NUL character");
  fs::path p(rel);
  if (p.is_absolute() || rel.front() == '/' || rel.front() == '\\')
    return refuse("the path \"" + rel + "\" is absolute; paths are relative to the project directory");
  // Lexically first, so that "a/../../x" is refused without touching the disk.
  fs::path normal = p.lexically_normal();
  // After normalising, a ".." that could not be cancelled stands at the front, so looking at the
  // first part is enough: "a/../b" becomes "b" and passes.
  if (!normal.empty() && *normal.begin() == "..")
    return refuse("the path \"" + rel + "\" leaves the project directory");
  if (!canonRoot_) return refuse("the project directory cannot be read");
  const fs::path& canonRoot = *canonRoot_;
  const std::string joined = (canonRoot / normal).string();
  // A path that exists all the way resolves in one realpath: cheaper than weakly_canonical's walk
  // over the parts, and the same answer (a trailing slash takes the walk, which keeps it).
  if (!joined.empty() && joined.back() != '/') {
    if (char* real = ::realpath(joined.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      const std::string& base = canonRoot.native();
      // A bare prefix is not enough: with base "/data/proj" the path "/data/project2" also starts
      // with it, but its next character is "e", not a slash. The test on base.back() is for a root
      // of "/".
      const bool inside = resolved == base || (resolved.starts_with(base) && (base.back() == '/' || resolved[base.size()] == '/'));
      if (!inside) return refuse("the path \"" + rel + "\" leads out of the project directory (through a link)");
      return fs::path(std::move(resolved));
    }
  }
  // Paths that do not fully exist arrive here. weakly_canonical resolves the part that exists and
  // appends the rest, so a file still to be created also gets an answer.
  std::error_code ec;
  // Then through links: every existing part of the path must resolve inside the project.
  fs::path full = fs::weakly_canonical(joined, ec);
  if (ec) return refuse("the path \"" + rel + "\" cannot be read (" + lowerFirst(ec.message()) + ")");
  auto r = full.lexically_relative(canonRoot);
  if (r.empty() || *r.begin() == "..")
    return refuse("the path \"" + rel + "\" leads out of the project directory (through a link)");
  return full;
}

namespace {

// Owns one descriptor and closes it at the end of the scope; -1 means none. Do not copy it, since
// both copies would close the same number.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// What the opened thing is, when it is not a regular file.
bool checkRegular(int fd, struct stat& st, std::string& why) {
  // Asks the open descriptor, not the name, so the answer is about the very file that will be
  // read. On success st also gives the caller the size.
  if (::fstat(fd, &st) != 0) {
    why = "the file cannot be read";
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISDIR(st.st_mode))
    why = "it is a folder, not a file";
  else if (S_ISFIFO(st.st_mode))
    why = "it is a FIFO, not a regular file";
  else
    why = "not a regular file";
  return false;
}

// Leaves fd open for its owner. After false, out may hold part of the file, so use it only after
// true.
bool readOpened(int fd, size_t maxBytes, std::string& out, std::string& why) {
  struct stat st{};
  if (!checkRegular(fd, st, why)) return false;
  auto tooLarge = [&] {
    why = "the file is larger than the limit of " + formatInt(static_cast<int64_t>(maxBytes)) + " bytes";
    return false;
  };
  // Refuses by the reported size before that much memory is taken.
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  // Read to the end, not to the size seen: a file that grows meanwhile is still capped.
  char probe[4096];
  for (;;) {
    // Checked before each read, so a growing file can pass the limit by no more than one probe
    // buffer.
    if (got > maxBytes) return tooLarge();
    // Past the size seen the file usually ends: ask a small buffer first, so that finding the end
    // does not zero and copy a larger string.
    const bool probing = got == out.size();
    // For a 10-byte file the first read usually fills out, got equals its size, and the next read
    // goes to the probe and returns 0. A file that reports size 0 but has content is read entirely
    // through the probe.
    ssize_t n = probing ? ::read(fd, probe, sizeof probe) : ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("the file could not be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (probing) out.append(probe, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  if (got > maxBytes) return tooLarge();
  // If the file shrank after fstat, this cuts off the zero bytes that were never filled.
  out.resize(got);
  return true;
}

std::string openError(int err) {
  switch (err) {
    case ENOENT: return "the file does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case EACCES: return "the file cannot be read (permission denied)";
    default: return std::string("the file cannot be opened: ") + std::strerror(err);
  }
}

// O_NONBLOCK so that a FIFO opens at once and is then refused, instead of waiting for a writer.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

}  // namespace

// Takes the path as given, following links and with no root to stay under; readBeneath is the one
// for project-relative paths.
bool readFileCapped(const fs::path& file, size_t maxBytes, std::string& out, std::string& why) {
  Fd f{::open(file.c_str(), kReadFlags)};
  if (f.fd < 0) {
    why = openError(errno);
    return false;
  }
  return readOpened(f.fd, maxBytes, out, why);
}

// The caller owns the returned descriptor and must close it. It may be a folder or a device, as
// only the path is checked here, not the kind of file.
int openBeneath(const fs::path& root, std::string_view relative, std::string& why) {
  std::string rel(relative);
  auto refuse = [&](std::string msg) {
    why = std::move(msg);
    return -1;
  };
  if (rel.empty()) return refuse("an empty path");
  if (rel.find('\0') != std::string::npos) return refuse("the path contains a NUL character");
  if (rel.front() == '/' || rel.front() == '\\')
    return refuse("the path " + json::quote(rel) + " is absolute; paths are relative to the project directory");
  fs::path normal = fs::path(rel).lexically_normal();
  if (!normal.empty() && *normal.begin() == "..")
    return refuse("the path " + json::quote(rel) + " leaves the project directory");
  std::string leaves = "the path " + json::quote(rel) + " leads out of the project directory (through a link)";
  // O_PATH gives a handle that serves only as the starting point of the lookups below; Fd closes
  // it on every return.
  Fd dir{::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return refuse("the project directory cannot be read");
#ifdef TESSLAR_HAVE_OPENAT2
  struct open_how how{};
  how.flags = static_cast<uint64_t>(kReadFlags);
  // The kernel itself refuses any step that leaves the directory, including through a link, while
  // ordinary relative links that stay inside are followed.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, dir.fd, normal.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  int err = errno;
  // ENOSYS means the kernel lacks the call, and EPERM can come from a system call filter, so both
  // fall through to the walk. EXDEV is how RESOLVE_BENEATH reports an escape.
  if (err != ENOSYS && err != EPERM) return refuse(err == EXDEV || err == ELOOP ? leaves : openError(err));
#endif
  // No openat2: one part at a time, following no link.
  int at = dir.fd;
  Fd step;
  // The normalised path has no ".." left, so each part leads one level down. Unlike openat2, this
  // walk also refuses links whose target is inside the project.
  auto parts = std::vector<fs::path>(normal.begin(), normal.end());
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    int next = ::openat(at, parts[i].c_str(), last ? kReadFlags | O_NOFOLLOW : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int walkErr = errno;
      // O_NOFOLLOW reports a link as ELOOP on the last part, but as ENOTDIR together with
      // O_DIRECTORY. A plain file in the middle gives ENOTDIR too, so the entry itself is examined
      // to pick the message.
      if (walkErr == ELOOP || (walkErr == ENOTDIR && !last)) {
        struct stat st{};
        if (::fstatat(at, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return refuse(leaves);
      }
      return refuse(openError(walkErr));
    }
    if (last) return next;
    // For "a/b/c", opening b moves a into before, which closes it once b is stored. When c is
    // returned, step closes b. The root handle stays with dir.
    Fd before{step.fd};  // closes the folder before at the end of this step
    step.fd = next;
    at = next;
  }
  return refuse("an empty path");
}

bool readBeneath(const fs::path& root, std::string_view relative, size_t maxBytes, std::string& out,
                 std::string& why) {
  Fd f{openBeneath(root, relative, why)};
  // When opening failed, readOpened is not called and why keeps the reason from openBeneath.
  return f.fd >= 0 && readOpened(f.fd, maxBytes, out, why);
}

bool isRegularBeneath(const fs::path& root, std::string_view relative, std::string& why) {
  Fd f{openBeneath(root, relative, why)};
  struct stat st{};
  return f.fd >= 0 && checkRegular(f.fd, st, why);
}

namespace {

// write may take only part of the bytes, so the rest is offered again. On false, errno still holds
// the cause for the caller.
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

std::string cause(int err) { return lowerFirst(std::strerror(err)); }

// How long a FIFO target waits for its reader: a reader about to open it gets the time, a
// missing one does not hang the command.
constexpr auto kReaderWait = std::chrono::milliseconds(1000);

// A device, FIFO or socket is a destination, not a file to replace: written in place.
bool writeInPlace(const std::string& name, const struct stat& st, std::string_view bytes, std::string& why) {
  const std::string shown = printable(name);
  const auto deadline = std::chrono::steady_clock::now() + kReaderWait;
  int fd = -1;
  for (;;) {
    fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0 || errno != ENXIO || !S_ISFIFO(st.st_mode) || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) {
    int err = errno;
    why = "cannot write " + shown + ": " +
          (err == ENXIO && S_ISFIFO(st.st_mode) ? "it is a FIFO that nobody reads; nothing was written" : cause(err));
    return false;
  }
  // Opened: from here a reader that is there is waited for.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bool ok = writeAll(fd, bytes);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) why = "cannot write " + shown + ": " + cause(err);
  return ok;
}

// "NAME.tmp.XXXXXX" with six random letters, the name cut so that the whole fits in one file name.
std::string temporaryName(const std::string& base) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (::getentropy(random, sizeof random) != 0) {  // getrandom is not in every C library
    static std::atomic<unsigned> counter{0};
    const auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<uint64_t>(::getpid()) << 32) ^ counter++;
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  constexpr size_t kSuffix = 11;  // ".tmp.XXXXXX"
  std::string head = base.substr(0, std::min(base.size(), size_t{NAME_MAX} - kSuffix));
  // Not half a character before the suffix.
  if (head.size() < base.size())
    while (!head.empty() && (static_cast<unsigned char>(base[head.size()]) & 0xC0) == 0x80) head.pop_back();
  std::string name = head + ".tmp.";
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// The new content as a file in `dir` under a fresh temporary name (set in `tmp`): written and
// synced before it has a name where the file system can make it nameless (O_TMPFILE), so a crash
// leaves nothing behind; else created under the fresh name, never through a link. -1 with errno.
int writeTemporary(int dir, const std::string& base, std::string_view bytes, mode_t mode, bool exactMode,
                   std::string& tmp) {
  auto finish = [&](int fd) {
    if ((exactMode && ::fchmod(fd, mode) != 0) || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
      int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    return true;
  };
#ifdef O_TMPFILE
  int anon = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (anon >= 0) {
    if (!finish(anon)) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(anon);
    for (int attempt = 0; attempt < 100; ++attempt) {
      tmp = temporaryName(base);
      if (::linkat(AT_FDCWD, self.c_str(), dir, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return anon;
      if (errno != EEXIST) break;
    }
    // No /proc to name it through: write it again under a name.
    ::close(anon);
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = temporaryName(base);
    int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    if (!finish(fd)) {
      int err = errno;
      ::unlinkat(dir, tmp.c_str(), 0);
      errno = err;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

namespace {

// What is at `file` as a write target: refused (false, with the reason) or what to do with it.
enum class Target { Refused, Replace, InPlace };

Target examineTarget(const fs::path& file, struct stat& st, bool& exists, std::string& why) {
  const std::string name = file.string();
  auto refuse = [&](const std::string& what) {
    why = "cannot write " + printable(name) + ": " + what;
    return Target::Refused;
  };
  const std::string base = file.filename().string();
  if (base.empty() || base == "." || base == "..") return refuse("it names a folder, not a file");
  exists = ::lstat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return refuse(cause(errno));
  if (exists && S_ISLNK(st.st_mode)) return refuse("it is a symbolic link, which is not followed; nothing was written");
  if (exists && S_ISDIR(st.st_mode)) return refuse("it is a folder");
  if (exists && S_ISSOCK(st.st_mode)) return refuse("it is a socket; nothing was written");
  if (exists && !S_ISREG(st.st_mode)) return Target::InPlace;
  // Replacing needs only the folder's permission; a file its owner made read-only stays as it is,
  // whoever runs the command.
  if (exists && ((st.st_mode & 0222) == 0 || ::access(name.c_str(), W_OK) != 0))
    return refuse("it is read-only; nothing was written");
  const fs::path parent = file.parent_path();
  struct stat folder{};
  const char* dir = parent.empty() ? "." : parent.c_str();
  if (::stat(dir, &folder) != 0) return refuse("its folder " + (errno == ENOENT ? "does not exist" : cause(errno)));
  if (!S_ISDIR(folder.st_mode)) return refuse("a part of its path is not a folder");
  if (::access(dir, W_OK | X_OK) != 0) return refuse("its folder cannot be written (" + cause(errno) + ")");
  return Target::Replace;
}

}  // namespace

bool checkWriteTarget(const fs::path& file, std::string& why) {
  struct stat st{};
  bool exists = false;
  return examineTarget(file, st, exists, why) != Target::Refused;
}

bool writeFileSafely(const fs::path& file, std::string_view bytes, std::string& why) {
  const std::string name = file.string();
  auto refuse = [&](const std::string& what) {
    why = "cannot write " + printable(name) + ": " + what;
    return false;
  };
  struct stat st{};
  bool exists = false;
  switch (examineTarget(file, st, exists, why)) {
    case Target::Refused: return false;
    case Target::InPlace: return writeInPlace(name, st, bytes, why);
    case Target::Replace: break;
  }
  const std::string base = file.filename().string();
  const fs::path parent = file.parent_path();
  Fd dir{::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return refuse(cause(errno));
  std::string tmp;
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  Fd out{writeTemporary(dir.fd, base, bytes, mode, exists, tmp)};
  if (out.fd < 0) return refuse(cause(errno));
  int err = 0;
  if (::close(out.fd) != 0) err = errno;
  out.fd = -1;
  if (err == 0 && ::renameat(dir.fd, tmp.c_str(), dir.fd, base.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir.fd, tmp.c_str(), 0);
    return refuse(cause(err));
  }
  // The rename itself is durable once the folder is.
  if (::fsync(dir.fd) != 0 && errno != EINVAL) return refuse("the folder could not be synced: " + cause(errno));
  return true;
}

}  // namespace tesslar
