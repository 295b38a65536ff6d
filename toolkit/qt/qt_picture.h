// A picture area: a widget with a 0, 1 or 2 pixel border round a retained
// drawing area, which reports mouse-downs in drawing-area pixels.
#pragma once

#include <QImage>
#include <QWidget>

#include "toolkit/qt/qt_accessible.h"
#include "toolkit/qt/qt_canvas.h"
#include "toolkit/qt/qt_control.h"

namespace qtk {

class Picture;

// Holds no picture of its own: painting reads the Picture's canvas, and input is passed to the
// Picture. The widget is set opaque, so Qt erases nothing beforehand and paintEvent must cover
// border and canvas alike.
class PictureWidget : public QWidget {
 public:
  // Runs while the Picture's bases are still being built, before border_ and canvas_ exist, so it
  // may store the reference but not use it.
  PictureWidget(Picture& owner, QWidget* parent);
  Picture& owner() const { return owner_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  Picture& owner_;
};

class Picture : public Control<tk::Picture, PictureWidget>, public HasCanvas {
 public:
  Picture(Window& owner, const std::string& name);
  void set_border(tk::Border b) override;
  // Stored only: the canvas is given the colour at the next clear() or resize, and nothing is
  // repainted here.
  void set_background(tk::Color c) override { background_ = c; }
  tk::Color background() const override { return background_; }
  void set_image(const std::string& name) override;
  std::string image() const override { return image_name_; }
  int draw_width() const override { return canvas_.width(); }
  int draw_height() const override { return canvas_.height(); }
  void clear() override;
  const Canvas& canvas() const override { return canvas_; }

  tk::Border border() const { return border_; }
  // Brings the retained image to the widget's current device pixel ratio.
  void follow_ratio();
  // Takes the border off first, so a press on it can report negative values: x 0.5 with a 2 pixel
  // border gives -1.5.
  void mouse_down(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF at);
  using tk::Picture::key_pressed;
  using tk::Picture::mouse_pressed;

 protected:
  void resized() override;
  void focus_mark_changed() override;
  void accessible_changed(int part, tk::Told what) override;
  void draw_line(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_box(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_fill(tk::Point a, tk::Point b, tk::Color c) override;
  void draw_text(tk::Point at, const std::string& text, const tk::Font& f, tk::Color c) override;

 private:
  // The canvas is the control less both borders: 100 wide with a 2 pixel border leaves 96.
  void resize_canvas(double ratio);
  void damage(tk::Point a, tk::Point b);  // the canvas's logical points
  tk::Border border_ = tk::Border::flat;
  tk::Color background_{255, 255, 255};
  std::string image_name_;
  QImage image_;
  Canvas canvas_;
};

}  // namespace qtk
