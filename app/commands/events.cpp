// `tesslar events`: who raises and answers each event, who reads and writes each variable.
#include "app/commands/events.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/commands/subcommand.hpp"
#include "app/event_map.hpp"
#include "app/exit_codes.hpp"

extern char** environ;

namespace tesslar {

namespace {

[[maybe_unused]] constexpr const char* kNoDot =
    "--format svg needs Graphviz's dot program, which is not on the PATH: install Graphviz (on Debian, "
    "apt-get install graphviz), or write the graph with --format dot";

// Past this the picture is not worth keeping in memory: dot writes about 1 KB an element.
[[maybe_unused]] constexpr size_t kMaxSvgBytes = size_t{256} << 20;

#if defined(__EMSCRIPTEN__)
}  // namespace

// The browser build runs no other program.
bool renderSvg(const std::string&, std::string&, std::string& why) {
  why = "the browser build cannot run Graphviz's dot; --format dot writes the graph for it";
  return false;
}
#else
struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void close(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
  ~Pipe() {
    close(0);
    close(1);
  }
};

// Feeds `input` to the child's standard input while reading its output and errors, so neither
// side waits on a full pipe.
bool exchange(int& in, int out, int errFd, const std::string& input, std::string& output, std::string& errors,
              std::string& why) {
  size_t written = 0;
  std::array<pollfd, 3> fds{pollfd{in, POLLOUT, 0}, pollfd{out, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  auto closeInput = [&] {
    ::close(in);
    in = -1;
    fds[0].fd = -1;
  };
  if (input.empty()) closeInput();
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      why = std::string("cannot wait for dot: ") + std::strerror(errno);
      return false;
    }
    if (fds[0].fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) written = input.size();  // dot stopped reading
      if (written == input.size()) closeInput();
    }
    for (int i : {1, 2}) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::string& to = i == 1 ? output : errors;
        if (to.size() + static_cast<size_t>(n) > kMaxSvgBytes) {
          why = "dot wrote more than " + std::to_string(kMaxSvgBytes >> 20) + " MB";
          return false;
        }
        to.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
      }
    }
  }
  return true;
}

}  // namespace

bool renderSvg(const std::string& dot, std::string& svg, std::string& why) {
  Pipe in, out, errs;
  if (!in.open() || !out.open() || !errs.open()) {
    why = std::string("cannot make a pipe for dot: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errs.fd[1], STDERR_FILENO);
  char arg0[] = "dot", arg1[] = "-Tsvg";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  // A writer whose reader has gone gets EPIPE rather than the signal.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const int spawned = posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  in.close(0);
  out.close(1);
  errs.close(1);
  if (spawned != 0) {
    sigaction(SIGPIPE, &previous, nullptr);
    why = spawned == ENOENT ? kNoDot : std::string("cannot run dot: ") + std::strerror(spawned);
    return false;
  }
  std::string errors;
  const bool exchanged = exchange(in.fd[1], out.fd[0], errs.fd[0], dot, svg, errors, why);
  if (!exchanged) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGPIPE, &previous, nullptr);
  if (!exchanged) return false;
  // posix_spawnp reports a program it could not run as exit 127 from the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && svg.empty()) {
    why = kNoDot;
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string first = errors.substr(0, errors.find('\n'));
    why = "dot could not draw the graph" + (first.empty() ? std::string() : " (" + first + ")");
    return false;
  }
  return true;
}
#endif  // __EMSCRIPTEN__

int printEventMap(const std::string& dir, const std::string& scene, EventFormat format, std::ostream& out,
                  std::ostream& err) {
  EventMap map;
  int code = kExitOk;
  if (!buildEventMap(dir, scene, map, err, code)) return code;
  switch (format) {
    case EventFormat::Text:
      out << eventMapText(map);
      break;
    case EventFormat::Json:
      out << eventMapJson(map).dump(2) << "\n";
      break;
    case EventFormat::Dot:
      out << eventMapDot(map);
      break;
    case EventFormat::Svg: {
      std::string svg, why;
      if (!renderSvg(eventMapDot(map), svg, why)) {
        err << "tesslar events: " << why << "\n";
        return why == kNoDot ? kExitUsage : kExitFailure;
      }
      out << svg;
      break;
    }
  }
  return kExitOk;
}

int printEvents(const std::string& dir, bool asJson, std::ostream& out, std::ostream& err) {
  return printEventMap(dir, "", asJson ? EventFormat::Json : EventFormat::Text, out, err);
}

void addEventsCommand(CLI::App& app) {
  struct Request {
    std::string dir, format, scene;
    bool json = false;
  };
  auto r = std::make_shared<Request>();
  auto* cmd = app.add_subcommand("events", "Show which objects raise and answer each event and use each variable.");
  cmd->add_option("project", r->dir, "The project directory.")->required();
  auto* jsonFlag = cmd->add_flag("--json", r->json, "As JSON, for tools.");
  cmd->add_option("--format", r->format,
                  "text (default), json, dot (a Graphviz graph: events, variables and the components that raise, "
                  "answer, read and write them) or svg (that graph drawn by Graphviz's dot program)")
      ->check(CLI::IsMember({"text", "json", "dot", "svg"}))
      ->excludes(jsonFlag);
  cmd->add_option("--scene", r->scene, "Only this scene: a build index or a scene name.");
  cmd->callback([r] {
    runSubcommand([&] {
      EventFormat format = r->json              ? EventFormat::Json
                           : r->format == "json" ? EventFormat::Json
                           : r->format == "dot"  ? EventFormat::Dot
                           : r->format == "svg"  ? EventFormat::Svg
                                                 : EventFormat::Text;
      return printEventMap(r->dir, r->scene, format, std::cout, std::cerr);
    });
  });
}

}  // namespace tesslar
