// A window: a top-level QWidget whose client area is a retained drawing
// surface, with the controls as its children. Its close box asks the lifecycle
// instead of closing, and its outer size includes the frame once the platform
// reports one.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>
#include <vector>

#include "toolkit/binding_rules.h"
#include "toolkit/qt/qt_canvas.h"
#include "toolkit/qt/qt_control.h"
#include "toolkit/qt/qt_frame.h"

namespace qtk {

class Window;

// The client area of a window of outer size `outer` in a frame of `frame`:
// what the outer size leaves, never less than `least`, and taller or wider
// where a frame would cut the ink of printed text that the outer size holds.
QSize client_area(QSize outer, QSize frame, QSize least, QRect ink);

class WindowWidget : public QWidget {
 public:
  explicit WindowWidget(Window& owner);
  Window& owner() const { return owner_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;

 private:
  Window& owner_;
  ClickTracker click_;
};

class Window : public tk::Window, public HasCanvas {
 public:
  explicit Window(const tk::WindowDesign& design);
  ~Window() override;

  tk::Label& add_label(const std::string& name) override;
  tk::Button& add_button(const std::string& name) override;
  tk::Picture& add_picture(const std::string& name) override;
  tk::Timer& add_timer(const std::string& name) override;
  std::vector<tk::Control*> controls() const override;
  std::vector<tk::Timer*> timers() const override;

  const tk::WindowDesign& design() const override { return design_; }
  void set_outer_size_twips(int width, int height) override;
  void set_caption(const std::string& text) override;
  std::string caption() const override { return caption_; }

  void show(bool modal, tk::Window* owner) override;
  void hide() override;
  bool shown() const override;

  tk::Color background() const override { return design_.background; }
  int draw_width() const override { return canvas_.width(); }
  int draw_height() const override { return canvas_.height(); }
  void clear() override;
  const Canvas& canvas() const override { return canvas_; }

  QWidget* client() const;
  QSize outer_size() const { return outer_; }  // in pixels, as last set
  // A modal loop for this window, which hiding it ends.
  void set_modal_loop(QEventLoop* loop) { modal_loop_ = loop; }
  void paint(QWidget& on, const QRect& exposed);
  // Brings the client area in line with the outer size and the frame the
  // platform reports now.
  void fit_frame();
  void fit_canvas();
  // Undoes a resize that came from outside.
  void keep_size();
  // Asks again for the client area where the server holds another size.
  void ask_size_again();
  const tk::Prints& printed() const { return printed_; }

 protected:
  void accessible_name_changed() override;
  void accessible_description_changed() override;
  void announced(const std::string& words) override;
  void draw_line(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_box(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_fill(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_text(tk::Point at, const std::string& text, const tk::Font& f, tk::Color c) override;

 private:
  void apply_size();
  QSize least_client() const;
  QSize reported_frame() const;

  tk::WindowDesign design_;
  std::string caption_;
  QSize outer_{320, 240};
  QSize frame_{0, 0};
  bool framed_ = false;              // a frame was reported since the window was shown
  bool background_pending_ = false;  // the server fills the window until its first paint
  // The client area the outer size and the frame give: the widget's fixed
  // size and the retained image's, whatever size the widget is pushed to.
  QSize client_{1, 1};
  QSize given_up_;          // the client area before the last change of it
  int undone_resizes_ = 0;  // in a row, without the size coming back
  QPointer<QWidget> placed_on_;
  QEventLoop* modal_loop_ = nullptr;
  Canvas canvas_;
  tk::Prints printed_;
  // Declared after the canvas and before the controls: the controls' widgets
  // go before the window's, the canvas after.
  std::unique_ptr<WindowWidget> widget_;
  FrameKeeper* keeper_ = nullptr;  // the widget's child
  std::vector<std::unique_ptr<tk::Control>> controls_;
  std::vector<std::unique_ptr<tk::Timer>> timers_;
};

}  // namespace qtk
