// The Qt binding as a tk::Platform, on a QApplication that already exists:
// the program makes one through QtPlatform, the tests one per run and a fresh
// binding per case. It implements all of toolkit.h; what it cannot know is a
// frame the platform does not report, so there the client area is the whole
// outer size.
#pragma once

#include <QObject>
#include <memory>

#include "toolkit/toolkit.h"

class QApplication;
class QWidget;

namespace qtk {

// Settings every QApplication of the program needs before the first window.
void prepare_application(QApplication& app);

// The application's icon, which every window without one of its own shows.
// Given once the first window's background is on screen: the window system
// gets every size of it, and that need not hold the first window back.
// On X11 the binding writes it to each window itself (put_icon); elsewhere
// Qt is given it.
void give_application_icon();

// The application's icon to a top-level window made after it was given, on
// X11 just before the window is first mapped; once for each native window.
void give_window_icon(QWidget& top_level);

class Binding : public tk::Platform {
 public:
  Binding();            // installs itself
  ~Binding() override;  // destroys every form, then uninstalls itself
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // Whether the event loop was told to quit: the program is over.
  bool ended() const { return ended_; }

  std::unique_ptr<tk::Window> create_window(const tk::WindowDesign& design) override;
  int message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                  tk::Window* owner) override;
  void run_modal(tk::Window& window, const std::function<bool()>& done) override;
  double twips_per_pixel_x() const override { return 15; }
  double twips_per_pixel_y() const override { return 15; }
  tk::Color system_color(tk::SysColor which) const override;
  std::uint64_t clock_seed() override;
  void defer(std::function<void()> fn) override;
  void quit() override;

 private:
  QObject context_;  // deferred work dies with the binding
  std::unique_ptr<QObject> focus_marks_;
  bool ended_ = false;
};

}  // namespace qtk
