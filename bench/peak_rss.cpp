// Runs a program and writes what its memory came to once it has ended: the
// kernel's high-water mark of its resident set (ru_maxrss, KiB), the largest
// proportional set size seen while it ran (Pss from smaps_rollup, sampled
// every 50 ms, KiB), where the resident pages were at the largest of the
// readings of smaps every half second (font files, libraries, heap and other
// anonymous memory, other files; KiB), and how long it ran. A player starts this in the game's
// place, so it takes its settings from the environment:
//
//   BENCH_RSS_EXEC=PROGRAM BENCH_RSS_OUT=FILE bench_peak_rss [ARGS...]
//
// It exits as the program did, so the player sees the game's own status.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

pid_t child = -1;

// The player stops the game with SIGTERM when a step fails; pass it on.
void forward(int sig) {
  if (child > 0) kill(child, sig);
}

long pss_kib(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == "Pss:" && f >> value) return value;
    f.ignore(1 << 12, '\n');
  }
  return 0;
}

// Resident KiB by what the pages hold.
struct Pages {
  long fonts = 0, libraries = 0, anonymous = 0, other = 0;
  long total() const { return fonts + libraries + anonymous + other; }
};

Pages pages(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/smaps");
  Pages p;
  std::string line;
  long* into = &p.anonymous;
  while (std::getline(f, line)) {
    const std::string first = line.substr(0, line.find(' '));
    if (first.empty()) continue;
    if (first.back() != ':') {  // a mapping: "start-end perms offset dev inode [path]"
      const auto slash = line.find('/');
      const std::string path = slash == std::string::npos ? "" : line.substr(slash);
      const auto ends = [&](const char* tail) {
        const std::string t = tail;
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
      };
      if (path.empty())
        into = &p.anonymous;  // the heap, the stacks and anonymous maps
      else if (ends(".ttf") || ends(".otf") || ends(".ttc") ||
               path.find("/fonts/") != std::string::npos)
        into = &p.fonts;
      else if (path.find(".so") != std::string::npos)
        into = &p.libraries;
      else
        into = &p.other;
    } else if (first == "Rss:") {
      *into += std::strtol(line.c_str() + 4, nullptr, 10);
    }
  }
  return p;
}

double now_s() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const char* exec = std::getenv("BENCH_RSS_EXEC");
  const char* out = std::getenv("BENCH_RSS_OUT");
  if (!exec || !out) {
    std::fprintf(stderr, "bench_peak_rss: set BENCH_RSS_EXEC and BENCH_RSS_OUT\n");
    return 2;
  }
  std::vector<char*> args{const_cast<char*>(exec)};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const double start = now_s();
  child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    execv(exec, args.data());
    std::fprintf(stderr, "bench_peak_rss: cannot start %s: %s\n", exec, std::strerror(errno));
    _exit(127);
  }
  signal(SIGTERM, forward);
  signal(SIGINT, forward);
  int status = 0;
  rusage usage{};
  long peak_pss = 0;
  Pages most;
  for (int n = 0;; ++n) {
    const pid_t r = wait4(child, &status, WNOHANG, &usage);
    if (r == child || (r < 0 && errno != EINTR)) break;
    peak_pss = std::max(peak_pss, pss_kib(child));
    if (n % 10 == 0)
      if (const Pages p = pages(child); p.total() > most.total()) most = p;
    usleep(50 * 1000);
  }
  if (FILE* f = std::fopen(out, "w")) {
    std::fprintf(f, "peak_rss_kib %ld\npeak_pss_kib %ld\nseconds %.3f\n", usage.ru_maxrss, peak_pss,
                 now_s() - start);
    std::fprintf(f, "fonts_kib %ld\nlibraries_kib %ld\nanonymous_kib %ld\nother_kib %ld\n",
                 most.fonts, most.libraries, most.anonymous, most.other);
    std::fclose(f);
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
