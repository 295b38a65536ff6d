// A measured program: started in its own process group with extra
// environment, asked for the CPU time it has used so far, and reaped with its
// resource usage (peak resident memory among it).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Ended {
  int status = 0;  // as waitpid reports it
  rusage usage{};
};

class Process {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;
  // Output goes to /dev/null unless out_path names a file for it.
  Process(const std::vector<std::string>& argv, const Env& env, const std::string& out_path = "");
  ~Process();  // SIGTERM to the group, SIGKILL after two seconds; always reaped
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // CPU time of every live thread, in nanoseconds, from the scheduler's own
  // accounting (finer than the clock ticks of /proc/PID/stat).
  double cpu_ns() const;
  // Waits up to `seconds` for the process to end.
  std::optional<Ended> wait_for_exit(double seconds);

 private:
  pid_t pid_ = -1;
  std::optional<Ended> ended_;
};

}  // namespace bench
