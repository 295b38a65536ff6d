// What a desktop gives a program and the benchmark must give it too: an X
// server (whose own CPU counts in the idle figure, so its process is known)
// and a session bus. Without a bus every Qt start autolaunches a dbus-daemon
// of its own, which costs milliseconds and outlives a killed program. Both
// are children of the benchmark and stop with their objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "session.h"

namespace bench {

class Xvfb {
 public:
  static constexpr int width = 1280, height = 1024;  // its screen's

  Xvfb();  // throws std::runtime_error when the server does not come up
  const std::string& display() const { return display_; }
  const Child& process() const { return *process_; }

 private:
  std::string display_;
  std::unique_ptr<Child> process_;
};

// dbus-daemon --session on a socket in `dir`; sets DBUS_SESSION_BUS_ADDRESS
// in this process's environment while it runs, so every program started
// meanwhile finds it.
class SessionBus {
 public:
  explicit SessionBus(const std::string& dir);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  std::unique_ptr<Child> daemon_;
};

// CPU time of every live thread of a process, in milliseconds, from the
// scheduler's own accounting (finer than the clock ticks of /proc/PID/stat).
// For a process that runs on; a reaped one's rusage is the whole of it.
double live_cpu_ms(const Child& p);

// The processes, other than this one, whose environment holds
// `variable=value`: what the benchmark left behind once it is done.
std::vector<std::string> processes_marked(const std::string& variable, const std::string& value);

}  // namespace bench
