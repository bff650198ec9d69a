/*
 * Guards the process's standard streams at both ends of a run: descriptors 0 to 2 are occupied at
 * the start, and buffered output is flushed and checked at the end.
 */
#include "app/commands/subcommand.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace tesslar {

bool standardOutputWritten() {
  // Cleared so that an older failure is not reported as the reason.
  errno = 0;
  std::cout.flush();
  const bool ok = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!ok) {
    const int err = errno;
    std::cerr << "tesslar: cannot write to standard output" << (err ? std::string(": ") + std::strerror(err) : "")
              << "; the output is incomplete\n";
  }
  return ok;
}

void holdStandardDescriptors() {
  // A closed descriptor here would be handed to the next file opened, which would then receive the
  // program's messages.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (held >= 0 && held != fd) {
        ::dup2(held, fd);
        ::close(held);
      }
    }
}

}  // namespace tesslar
