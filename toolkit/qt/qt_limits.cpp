#include "toolkit/qt/qt_limits.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qtk::limits {
namespace {

struct Need {
  int resource;
  rlim_t least;
  rlim_t unit;  // as ulimit counts it
  const char* what;
  const char* option;
};

// A whole game keeps about 20 descriptors open, 12 threads and a peak of
// 0.9 GB of address space (mostly thread stacks and allocator arenas,
// reserved rather than used), and its stack stays well inside 128 KiB: each
// need with room to spare. Qt also paints with helper threads it starts as
// needed and lets go after a while idle (eight at once seen here), each taking
// a descriptor of its own.
constexpr Need needs[] = {
    {RLIMIT_NOFILE, 64, 1, "too few file descriptors", "-n"},
    {RLIMIT_AS, rlim_t{1} << 30, 1024, "too little address space", "-v"},
    {RLIMIT_STACK, rlim_t{1} << 20, 1024, "too small a stack", "-s"},
};

std::string& program() {
  static std::string name = "pennavel";
  return name;
}

std::string program_name(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] && *argv[0] ? argv[0] : "pennavel";
  return name.erase(0, name.find_last_of('/') + 1);
}

// Threads take their stack size from the limit as it was when the process
// started, not as it is now.
void thread_stacks_at_least(rlim_t size) {
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  size_t now = 0;
  if (pthread_attr_getstacksize(&attr, &now) == 0 && now < size) {
    pthread_attr_setstacksize(&attr, size);
    pthread_setattr_default_np(&attr);
  }
  pthread_attr_destroy(&attr);
}

// The game's pictures are whole pixels: below 1 they would need half a
// pixel each, and a window showed only its drawing's top-left quarter.
void scale_at_least_one(const std::string& program) {
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  if (!factor || !*factor) return;
  char* end = nullptr;
  const double value = std::strtod(factor, &end);
  if (*end || value <= 0 || value >= 1) return;
  std::fprintf(stderr, "%s: QT_SCALE_FACTOR=%s is below 1; the game is shown at 1\n",
               program.c_str(), factor);
  setenv("QT_SCALE_FACTOR", "1", 1);
}

// Raises each soft limit that is too low where the hard limit allows it;
// otherwise says which one and ends the program, before a library meets the
// lack deep inside.
void meet_needs(const char* to_do) {
  for (const Need& n : needs) {
    rlimit l{};
    if (getrlimit(n.resource, &l) != 0 || l.rlim_cur == RLIM_INFINITY || l.rlim_cur >= n.least)
      continue;
    if (l.rlim_max == RLIM_INFINITY || l.rlim_max >= n.least) {
      l.rlim_cur = n.least;
      if (setrlimit(n.resource, &l) == 0) {
        if (n.resource == RLIMIT_STACK) thread_stacks_at_least(n.least);
        continue;
      }
    }
    std::fprintf(stderr, "%s: %s to %s (ulimit %s %llu; it needs %llu)\n", program().c_str(),
                 n.what, to_do, n.option, static_cast<unsigned long long>(l.rlim_cur / n.unit),
                 static_cast<unsigned long long>(n.least / n.unit));
    std::fflush(nullptr);
    _exit(1);
  }
}

// Another program (prlimit) can lower the limits of a running game. Looked
// at before whatever may need more of them: a repaint, a tick, the player's
// input, a window shown. A game cut to 16 descriptors ran on until Qt next
// started a painting thread, and then GLib aborted it with a core dump.
class Watch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::UpdateRequest:
      case QEvent::Expose:
      case QEvent::Timer:
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
      case QEvent::Show:
        meet_needs("go on");
        break;
      default:
        break;
    }
    return false;
  }
};

}  // namespace

void ensure(int argc, char** argv) {
  program() = program_name(argc, argv);
  scale_at_least_one(program());
  meet_needs("start");
}

void keep_watch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new Watch(app));
}

}  // namespace qtk::limits
