/*
 * Starts and ends the processes an X11 test needs, and prepares their surroundings. Each Child
 * leads its own process group, so that its destructor can signal its descendants as well. XServer
 * runs Xvfb as such a child and learns the display number through a pipe. set_game_environment()
 * changes this process's own environment, so it must run before the game is started.
 */
#include "tests/support/x/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/x/wait.h"

namespace {

[[noreturn]] void exec_child(const std::vector<std::string>& argv, int out_fd, int keep_fd,
                             const Child::Env& env, pid_t parent) {
  // If the player dies, however it dies, the child must not outlive it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before prctl() took effect, in which case no signal would ever come;
  // a changed parent id reveals that.
  if (getppid() != parent) _exit(127);
  setpgid(0, 0);
  if (out_fd >= 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(out_fd, STDERR_FILENO);
  }
  // Clears close-on-exec, so that this one descriptor survives execvp().
  if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only if execvp() failed. With out_fd given, the message lands in the child's output.
  std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, int out_fd, int keep_fd, const Env& env) {
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) exec_child(argv, out_fd, keep_fd, env, parent);
  setpgid(pid_, pid_);  // also from this side, so that kill(-pid) works at once
}

// The first poll() reaps a child that has already ended, and its group is then left alone.
// Otherwise the group gets two seconds to act on SIGTERM before SIGKILL, and the last waitpid()
// leaves no zombie.
Child::~Child() {
  if (pid_ <= 0 || poll()) return;
  kill(-pid_, SIGTERM);
  if (!wait_for_exit(2.0)) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

// A child can be reaped only once, so the status and usage are kept and later calls return the
// stored status. Empty means still running.
std::optional<int> Child::poll() {
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, WNOHANG, &usage) == pid_) status_ = status, usage_ = usage;
  return status_;
}

// Empty if the time ran out first.
std::optional<int> Child::wait_for_exit(double seconds) {
  wait_for(seconds, [&] { return poll().has_value(); });
  return status_;
}

std::unique_ptr<Child> start_child(const std::vector<std::string>& argv,
                                   const std::string& out_path, const Child::Env& env) {
  const int out = open(out_path.empty() ? "/dev/null" : out_path.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  auto child = std::make_unique<Child>(argv, out, -1, env);
  // The child holds its own copy. If open() failed, out is -1 and the child keeps this process's
  // output.
  if (out >= 0) close(out);
  return child;
}

// Takes the raw wait status, not an exit code: 256 reads as "exited with status 1".
std::string describe_status(int wait_status) {
  if (WIFEXITED(wait_status))
    return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int sig = WTERMSIG(wait_status);
    return "was killed by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")";
  }
  return "ended with wait status " + std::to_string(wait_status);
}

void check_alive(Child& game, const std::string& doing) {
  if (const auto status = game.poll())
    throw Failure("the game " + describe_status(*status) + " while " + doing);
}

bool in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With "/usr/bin:/bin" the pieces end at 8 and 13; start then becomes 14, past the length, and
  // the loop stops. The min() turns a missing colon into the end of the string.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string file = dirs.substr(start, end - start) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

XServer::XServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  process_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                            "0", "1280x1024x24", "-nolisten", "tcp"},
                   null_fd, fds[1]);
  close(null_fd);
  // With the write end closed here, read() reports end of file as soon as Xvfb dies, instead of
  // waiting out the deadline.
  close(fds[1]);
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (number.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most 100 ms at a time, so that the deadline is checked even when nothing arrives.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos)
    throw std::runtime_error("Xvfb did not report a display within 10 s");
  display_ = ":" + number.substr(0, number.find('\n'));
}

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/x11_player.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;  // mkdtemp makes it 0700, as XDG_RUNTIME_DIR must be
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void set_game_environment(const std::string& display, const TempDir& runtime) {
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_SCALE_FACTOR", "1", 1);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SESSION_MANAGER");
}

// The first match wins; a missing option and an empty value both give "".
std::string option_value(int argc, char** argv, const std::string& prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind(prefix, 0) == 0)
      return std::string(argv[i]).substr(prefix.size());
  return "";
}

// Turns a failed start into a message and nullptr, which the caller must check.
std::unique_ptr<GameDisplay> start_game_display() {
  try {
    return std::make_unique<GameDisplay>();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return nullptr;
  }
}
