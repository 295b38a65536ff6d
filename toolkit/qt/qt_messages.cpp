#include "toolkit/qt/qt_messages.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/qt/qt_native_frame.h"

namespace qtk::messages {

namespace {

// Qt's messages pass through here for the whole run, for two endings Qt gives
// the program when its display is missing or goes away.
//
// A display that cannot be opened: Qt says so in a few warnings, then aborts
// with a core dump on a fatal message. While the application is being built,
// its messages are held; on that fatal one the player gets one line instead,
// and exit status 1. Once the display is open, what was held goes out.
//
// A display that goes away: see pass_on.
struct Messages {
  struct Held {
    QtMsgType type;
    std::optional<std::string> category;
    std::string text;
  };
  std::mutex mutex;  // Qt may report from any thread
  QtMessageHandler previous = nullptr;
  std::atomic<bool> opening = false;
  std::vector<Held> held;
  std::string program = "pennavel";
  std::atomic<void*> x11 = nullptr;  // the open X connection (xcb_connection_t)
  std::string silent_line;           // for a display that never answers
};

// A display that takes the connection and never answers would hold the
// start-up for good: Qt waits for its first reply with no time limit. Every
// display answers its first questions within a second, even on a loaded
// machine and under the sanitizers.
constexpr unsigned kOpeningSeconds = 30;

// Never destroyed: Qt may still report while the exit handlers run.
Messages& messages() {
  static auto* const m = new Messages;
  return *m;
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return std::string(name) + (value && *value ? std::string("=") + value : " not set");
}

// The display that was asked for, as the environment names it.
std::string display_names() {
  std::string names = variable("DISPLAY") + ", " + variable("WAYLAND_DISPLAY");
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform)
    names += ", " + variable("QT_QPA_PLATFORM");
  return names;
}

[[noreturn]] void no_display() {
  Messages& m = messages();
  std::fprintf(stderr, "%s: cannot open a display (%s)\n", m.program.c_str(),
               display_names().c_str());
  // The exit handlers would only make LeakSanitizer report the font patterns
  // fontconfig holds.
  std::fflush(nullptr);
  _exit(1);
}

void release_held() {
  Messages& m = messages();
  std::vector<Messages::Held> held;
  {
    const std::lock_guard lock(m.mutex);
    m.opening = false;
    held.swap(m.held);
  }
  for (const Messages::Held& h : held)
    m.previous(h.type,
               QMessageLogContext(nullptr, 0, nullptr, h.category ? h.category->c_str() : nullptr),
               QString::fromStdString(h.text));
}

// Qt's lines for a display connection gone: the X11 plugin's, and the Wayland
// plugin's (one of them says "during blocking read event" and ends with
// status 255).
bool connection_lost(QtMsgType type, const QString& text) {
  if (type != QtWarningMsg && type != QtFatalMsg) return false;
  return text.startsWith(QLatin1String("The X11 connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection"));
}

void pass_on(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  Messages& m = messages();
  if (m.opening) {
    // No plugin for the display, or one that finds nothing to show on (eglfs
    // with no DRM device): nothing of the game exists yet.
    if (type == QtFatalMsg) no_display();
    const std::lock_guard lock(m.mutex);
    std::optional<std::string> category;
    if (context.category) category = context.category;
    m.held.push_back({type, std::move(category), text.toStdString()});
    return;
  }

  const bool broke = connection_lost(type, text);
  // Between the connection breaking and Qt noticing, its requests fail one by
  // one and some say so (no shared memory for the next paint, say). Its line
  // about the connection says it all, and follows.
  if (!broke && type != QtFatalMsg && x11_broken(m.x11.load())) return;
  // Qt's Wayland plugin finds the compositor gone on its reading thread and
  // on the main one, and each says so before it ends the program: the first
  // says it, the other waits for the end.
  static std::atomic<bool> said = false;
  if (broke && said.exchange(true))
    for (;;) pause();
  m.previous(type, context, text);
  // Qt's X11 plugin then calls exit() from inside the event loop, under every
  // window and nested loop of the game. The exit handlers would tear down
  // Qt's global state beneath objects still in use, and LeakSanitizer would
  // report the font patterns those objects hold (fontconfig links their parts
  // by offsets, which it cannot follow). Nothing needs saving: end at once,
  // with status 1 on both platforms.
  if (broke) {
    std::fflush(nullptr);
    _exit(1);
  }
}

void on_silent_display(int) {
  const std::string& line = messages().silent_line;
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  _exit(1);
}

}  // namespace

void hold(int argc, char** argv) {
  Messages& m = messages();
  if (argc > 0 && argv[0] && *argv[0]) {
    m.program = argv[0];
    m.program.erase(0, m.program.find_last_of('/') + 1);
  }
  m.opening = true;
  m.previous = qInstallMessageHandler(pass_on);
  m.silent_line = m.program + ": the display does not answer (" + display_names() + ")\n";
  std::signal(SIGALRM, on_silent_display);
  alarm(kOpeningSeconds);
}

void opened() {
  alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  // A platform that opened with no screen at all (linuxfb with no frame
  // buffer) aborts at the first window.
  if (QGuiApplication::screens().isEmpty()) no_display();
  // On an 8-bit display every window shows black.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() < 15)
    end_with_line("the display has too few colours (it needs 15-bit colour or more)");
  messages().x11 = x11_connection();
  release_held();
}

void end_with_line(const char* why) {
  std::fprintf(stderr, "%s: %s\n", messages().program.c_str(), why);
  std::fflush(nullptr);
  _exit(1);
}

void restore() {
  qInstallMessageHandler(messages().previous);
  messages().x11 = nullptr;
}

}  // namespace qtk::messages
