/*
 * Starts the helper servers a benchmark needs, and reads /proc for CPU time and leftover
 * processes. Both servers go through one routine that hands the child the write end of a pipe and
 * waits for its line, so a constructor finishes only with a non-empty display number or address.
 * The /proc scans share no state with them.
 */
#include "bench/bench_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Reads from `fd` until a newline or `seconds` pass.
std::string read_line(int fd, double seconds) {
  std::string s;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (s.find('\n') == std::string::npos && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waiting at most 100 ms at a time brings the loop back to its deadline while the child stays
    // silent.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  // A line cut short by end of file or the deadline counts as none, so callers test only for an
  // empty string.
  return s.find('\n') == std::string::npos ? "" : s.substr(0, s.find('\n'));
}

// A child that writes one line to a pipe once it is ready: its -displayfd or
// --print-address.
std::pair<std::unique_ptr<Child>, std::string> start_reporting(const std::vector<std::string>& head,
                                                               const std::string& fd_flag,
                                                               double seconds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv = head;
  // With descriptor 7, --print-address= becomes --print-address=7, while an empty flag leaves 7 as
  // its own argument.
  argv.push_back(fd_flag + std::to_string(fds[1]));
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto child = std::make_unique<Child>(argv, null_fd, fds[1]);
  close(null_fd);
  // While the parent holds the write end, a child that dies early gives no end of file and the
  // read waits its full time.
  close(fds[1]);
  std::string line = read_line(fds[0], seconds);
  close(fds[0]);
  return {std::move(child), line};
}

}  // namespace

Xvfb::Xvfb() {
  auto [child, number] = start_reporting(
      {"Xvfb", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
       "-nolisten", "tcp", "-displayfd"},
      "", 10);
  // Xvfb takes the descriptor as the next argument, not glued to the flag.
  if (number.empty()) throw std::runtime_error("Xvfb did not report a display within 10 s");
  process_ = std::move(child);
  display_ = ":" + number;
}

SessionBus::SessionBus(const std::string& dir) {
  auto [child, address] = start_reporting(
      {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:dir=" + dir},
      "--print-address=", 10);
  if (address.empty()) throw std::runtime_error("dbus-daemon did not report its address");
  daemon_ = std::move(child);
  address_ = address;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SessionBus::~SessionBus() { unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

double live_cpu_ms(const Child& p) {
  double total = 0;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(p.pid()) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream f(task.path() / "schedstat");
    double on_cpu_ns = 0;
    // The first field is nanoseconds on a CPU. A thread that ends after the listing reads as
    // nothing and adds nothing.
    if (f >> on_cpu_ns) total += on_cpu_ns;
  }
  return total / 1e6;
}

std::vector<std::string> processes_marked(const std::string& variable, const std::string& value) {
  const std::string mark = variable + "=" + value;
  const std::string self = std::to_string(getpid());
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::ifstream f(entry.path() / "environ", std::ios::binary);
    std::string var;
    // Entries end in a NUL and are compared whole, so a longer value with the same beginning does
    // not match; an unreadable file yields none.
    while (std::getline(f, var, '\0'))
      if (var == mark) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        found.push_back(name + " (" + pid + ")");
        break;
      }
  }
  return found;
}

}  // namespace bench
