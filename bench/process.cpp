/*
 * Forks a program into its own group, reads its CPU time from /proc while it lives and reaps it
 * with wait4. The parent returns from the constructor at once, while the child redirects its
 * output and execs. The first successful reap stores the result, which later waits return again
 * and which tells the destructor to send no signal to that pid.
 */
#include "bench/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace bench {

Process::Process(const std::vector<std::string>& argv, const Env& env,
                 const std::string& out_path) {
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ > 0) {
    // Both sides set the group, since either may run first: a signal to the group must work as
    // soon as the constructor returns.
    setpgid(pid_, pid_);
    return;
  }
  // A benchmark killed halfway must not leave its programs behind.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before prctl took hold, and then no death signal would come.
  if (getppid() != parent) _exit(127);
  setpgid(0, 0);
  const int out =
      open(out_path.empty() ? "/dev/null" : out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
  _exit(127);
}

Process::~Process() {
  if (ended_ || pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  if (!wait_for_exit(2.0)) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

double Process::cpu_ns() const {
  double total = 0;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream f(task.path() / "schedstat");
    double on_cpu = 0;
    if (f >> on_cpu) total += on_cpu;
  }
  return total;
}

std::optional<Ended> Process::wait_for_exit(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ended_) {
    Ended e;
    const pid_t r = wait4(pid_, &e.status, WNOHANG, &e.usage);
    if (r == pid_) {
      ended_ = e;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    // The look comes before the deadline test, so a wait of 0 seconds still reaps a process that
    // has already ended.
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ended_;
}

}  // namespace bench
