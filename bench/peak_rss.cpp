// Runs a program and writes its peak resident memory (the kernel's high-water
// mark of its resident set, in KiB) to a file once it has ended. Another
// program's player starts this in the game's place, so it takes its settings
// from the environment:
//
//   BENCH_RSS_EXEC=PROGRAM BENCH_RSS_OUT=FILE bench_peak_rss
//
// It exits as the program did, so the player sees the game's own status.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t child = -1;

// The player stops the game with SIGTERM when a step fails; pass it on.
void forward(int sig) {
  if (child > 0) kill(child, sig);
}

}  // namespace

int main() {
  const char* exec = std::getenv("BENCH_RSS_EXEC");
  const char* out = std::getenv("BENCH_RSS_OUT");
  if (!exec || !out) {
    std::fprintf(stderr, "bench_peak_rss: set BENCH_RSS_EXEC and BENCH_RSS_OUT\n");
    return 2;
  }
  const pid_t parent = getpid();
  child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    execl(exec, exec, static_cast<char*>(nullptr));
    std::fprintf(stderr, "bench_peak_rss: cannot start %s: %s\n", exec, std::strerror(errno));
    _exit(127);
  }
  signal(SIGTERM, forward);
  signal(SIGINT, forward);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (FILE* f = std::fopen(out, "w")) {
    std::fprintf(f, "%ld\n", usage.ru_maxrss);
    std::fclose(f);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
