// The processes a run needs: a private X server and the game on it. Both are
// children of the player, die with it even when it is killed, and are stopped
// when their objects go.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/x/wait.h"

// What a player throws when the game fails one of its checks.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A child process in its own process group.
class Child {
 public:
  // Variables set in the child on top of this process's environment.
  using Env = std::vector<std::pair<std::string, std::string>>;

  // Starts argv[0] (looked up in PATH); out_fd, when >= 0, replaces the
  // child's stdout and stderr; keep_fd, when >= 0, stays open across exec.
  Child(const std::vector<std::string>& argv, int out_fd = -1, int keep_fd = -1,
        const Env& env = {});
  ~Child();  // SIGTERM to the group, then SIGKILL after two seconds; always reaped
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The wait status once the process has ended, without waiting.
  std::optional<int> poll();
  // Waits up to `seconds` for the process to end.
  std::optional<int> wait_for_exit(double seconds);
  // What the ended process used (ru_maxrss: its peak resident size); zero
  // while it runs.
  const rusage& usage() const { return usage_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  rusage usage_{};
};

// A child whose stdout and stderr go to the file `out_path`, created or
// emptied first; to /dev/null when the path is empty.
std::unique_ptr<Child> start_child(const std::vector<std::string>& argv,
                                   const std::string& out_path, const Child::Env& env = {});

// "exited with status 1", "was killed by signal 11 (Segmentation fault)".
std::string describe_status(int wait_status);

// Throws a Failure saying how the game ended, if it has, while the player was
// `doing` something.
void check_alive(Child& game, const std::string& doing);

// Whether an executable of that name is in PATH.
bool in_path(const std::string& name);

// A private Xvfb on a display number it picks itself, so runs in parallel
// never race for the same :N.
class XServer {
 public:
  XServer();  // throws std::runtime_error when the server does not come up
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::optional<Child> process_;
};

// A fresh private directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What the game is started with: X11 on `display` (empty: left as it is) at
// scale 1, and a private runtime directory, away from the desktop's Wayland
// and session manager.
void set_game_environment(const std::string& display, const TempDir& runtime);

// The value of the option `prefix` ("--wm=") among a test program's
// arguments; empty when it is not given.
std::string option_value(int argc, char** argv, const std::string& prefix);

// A private X server and runtime directory, the game's environment set for
// them: what a test program of the binding runs in from its main.
struct GameDisplay {
  XServer server;
  TempDir runtime;
  GameDisplay() { set_game_environment(server.display(), runtime); }
};

// A GameDisplay, or none when the server does not come up (said on stderr),
// for the test program to skip.
std::unique_ptr<GameDisplay> start_game_display();
