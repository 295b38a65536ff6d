// The contract suite's player on the Qt binding: real mouse and close events
// sent to the widgets, real time for waiting, and a poll that finds modal boxes
// and windows from inside their loops and hands them to the script.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/qt_modal.h"
#include "tests/toolkit/driver.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"
#include "toolkit/raster.h"

namespace {

namespace readback = qtk::readback;

// A modal that the script leaves up this long fails the case instead of hanging it.
constexpr qint64 modal_patience_ms = 30000;

// The point is in the widget's own coordinates. sendEvent() runs the handlers before it returns,
// so by then a press may have deleted the widget or run a whole modal loop.
void send_mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
  // Qt reports the buttons still down after the event: the left button at its press, none at its
  // release.
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

void click_at(QWidget& w, QPointF at) {
  // The press may close the window and delete the widget; the guard is then null and the release
  // is not sent.
  QPointer<QWidget> guard(&w);
  send_mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
  if (guard) send_mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void click_centre(QWidget& w) { click_at(w, QRectF(w.rect()).center()); }

// As the window manager closes a window: through its native window, which
// asks the widget.
void send_close(QWidget& w) {
  QCloseEvent e;
  // A widget without a native window gets the close event directly.
  if (QWindow* handle = w.windowHandle())
    QApplication::sendEvent(handle, &e);
  else
    QApplication::sendEvent(&w, &e);
}

// An answer other than these three gives NoButton, for which the box has no button; answer_box()
// then falls back to the escape button.
QMessageBox::StandardButton standard_for(int answer) {
  switch (answer) {
    case tk::vbOK:
      return QMessageBox::Ok;
    case tk::vbYes:
      return QMessageBox::Yes;
    case tk::vbNo:
      return QMessageBox::No;
    default:
      return QMessageBox::NoButton;
  }
}

int qt_key(std::int16_t code) {
  // Digits run in sequence in both sets of codes, so the offset carries over: vbKey0 + 7 becomes
  // Qt::Key_7.
  if (code >= tk::vbKey0 && code <= tk::vbKey0 + 9) return Qt::Key_0 + (code - tk::vbKey0);
  switch (code) {
    case tk::vbKeyReturn:
      return Qt::Key_Return;
    case tk::vbKeySpace:
      return Qt::Key_Space;
    case tk::vbKeyLeft:
      return Qt::Key_Left;
    case tk::vbKeyUp:
      return Qt::Key_Up;
    case tk::vbKeyRight:
      return Qt::Key_Right;
    case tk::vbKeyDown:
      return Qt::Key_Down;
    default:
      return Qt::Key_unknown;
  }
}

// Acts on widgets directly when the script calls it, and through poll() when a modal loop holds
// the script up. Hidden widgets take no input, as a player could not reach them.
class QtDriver : public Driver {
 public:
  QtDriver() {
    clock_.start();
    start_poller();
  }

  void click(tk::Button& b) override {
    QWidget* w = readback::widget(b);
    if (w->isVisible()) click_centre(*w);
  }

  void click(tk::Window& w) override {
    QWidget* top = readback::widget(w);
    if (!top->isVisible()) return;
    // Tries every second pixel, row by row from the top left, for a point no visible child covers,
    // so that the click lands on the window itself and not on a control.
    for (int y = 0; y < top->height(); y += 2)
      for (int x = 0; x < top->width(); x += 2)
        if (!top->childAt(x, y)) return click_at(*top, QPointF(x, y));
    ADD_FAILURE() << "no background left to click on window " << w.caption();
  }

  void close_box(tk::Window& w) override {
    QWidget* top = readback::widget(w);
    if (top->isVisible()) send_close(*top);
  }

  void mouse_down(tk::Picture& p, float x, float y) override {
    QWidget* w = readback::widget(p);
    if (!w->isVisible()) return;
    // The script gives points of the drawing, the widget counts from outside its border. A widget
    // 42 wide around a drawing 40 wide has a border of 1, so (8, 8) is sent as (9, 9).
    const double border = (w->width() - p.draw_width()) / 2.0;
    const QPointF at(x + border, y + border);
    QPointer<QWidget> guard(w);
    send_mouse(*w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    if (guard) send_mouse(*w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }

  void key(tk::Window& w, std::int16_t key_code, std::int16_t shift) override {
    QWidget* top = readback::widget(w);
    if (!top->isVisible()) return;
    // The key goes to the child that holds the window's focus, or to the window if none does,
    // whether or not the window is active on the desktop.
    QWidget* to = top->focusWidget() ? top->focusWidget() : top;
    const int key = qt_key(key_code);
    // Digits and space carry their character as real key events do, a digit's code serving as the
    // character itself; other keys carry no text.
    const QString text = key_code >= tk::vbKey0 && key_code <= tk::vbKey0 + 9
                             ? QString(QChar(key_code))
                         : key == Qt::Key_Space ? QStringLiteral(" ")
                                                : QString();
    const Qt::KeyboardModifiers held =
        (shift & tk::vbShiftMask ? Qt::ShiftModifier : Qt::NoModifier) |
        (shift & tk::vbCtrlMask ? Qt::ControlModifier : Qt::NoModifier) |
        (shift & tk::vbAltMask ? Qt::AltModifier : Qt::NoModifier);
    QPointer<QWidget> guard(to);
    QKeyEvent press(QEvent::KeyPress, key, held, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, held, text);
    if (guard) QApplication::sendEvent(to, &release);
  }

  // The widget as it paints itself, against the image the binding keeps.
  bool focus_mark_drawn(const tk::Picture& p) override {
    QWidget* w = readback::widget(p);
    if (!w->isVisible()) return false;
    const QImage shown = w->grab().toImage();
    const double border = (w->width() - p.draw_width()) / 2.0;
    // The grabbed image is in device pixels. At a ratio of 1.5 with a border of 1, drawing column
    // 3 is read at device column (3 + 1) * 1.5 = 6.
    const double r = shown.devicePixelRatio();
    for (int y = 0; y < p.draw_height(); ++y)
      for (int x = 0; x < p.draw_width(); ++x) {
        const QRgb s =
            shown.pixel(static_cast<int>((x + border) * r), static_cast<int>((y + border) * r));
        const tk::Color kept = readback::pixel(p, x, y);
        // The mask drops alpha, so only colour is compared. One differing pixel is enough, since
        // the mark is painted on the widget and not into the kept image.
        if ((s & 0xffffff) != (qRgb(kept.r, kept.g, kept.b) & 0xffffff)) return true;
      }
    return false;
  }

  // processEvents rather than a nested exec(): once the program has ended, Qt
  // refuses to start a loop, and time must still pass for the case.
  void wait(int ms) override {
    // Negative times are raised to 0, because a deadline of -1 would never expire.
    QDeadlineTimer deadline(std::max(0, ms), Qt::PreciseTimer);
    // WaitForMoreEvents sleeps until something happens; this timer makes something happen at the
    // deadline even when the program is idle.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(std::max(0, ms));
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass for what came due at the end. It is also the only pass for wait(0), whose
    // deadline has expired before the loop starts.
    QCoreApplication::processEvents();
  }

  // Unlike wait(), handles no events meanwhile, so timers that fall due during the sleep are late.
  void stall(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  double now_ms() override { return static_cast<double>(clock_.nsecsElapsed()) / 1e6; }

  tk::Color pixel(const tk::Surface& s, int x, int y) override { return readback::pixel(s, x, y); }

  tk::Rect ink(const tk::Surface& s, tk::Color c) override {
    const QImage& image = readback::retained(s);
    const double r = readback::ratio(s);
    const QRgb want = qRgb(c.r, c.g, c.b) & 0xffffff;
    // The box starts inside out, so the first hit sets all four sides, and x1 still at -1 means
    // the colour was not found.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xffffff) == want)
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    if (x1 < 0) return {};
    // Both ends are converted before the width is taken. Where a logical pixel spans two device
    // pixels, device columns 4 to 9 become logical 2 to 4, a width of 3.
    const auto logical = [r](int d) { return tk::raster::logical_pixel(d, r); };
    return {logical(x0), logical(y0), logical(x1) - logical(x0) + 1, logical(y1) - logical(y0) + 1};
  }

  std::vector<std::string> printed(const tk::Window& w) override { return readback::printed(w); }
  tk::Rect outer_size(const tk::Window& w) override {
    const QSize s = readback::outer_size(w);
    return {0, 0, s.width(), s.height()};
  }
  bool on_screen(const tk::Window& w) override { return readback::widget(w)->isVisible(); }

  std::string owner_caption(const tk::Window* modal) override {
    // Null asks about the message box now up, whose owner is its parent's window. A toolkit
    // window's owner is looked up by its native transient parent instead, matched against the
    // top-level widgets. No owner gives an empty caption.
    const QWidget* owner = nullptr;
    if (!modal) {
      if (const QWidget* box = QApplication::activeModalWidget(); box && box->parentWidget())
        owner = box->parentWidget()->window();
    } else if (const QWindow* handle = readback::widget(*modal)->windowHandle()) {
      for (const QWidget* top : QApplication::topLevelWidgets())
        if (handle->transientParent() && top->windowHandle() == handle->transientParent())
          owner = top;
    }
    const tk::Window* w = owner ? readback::window_of(owner) : nullptr;
    return w ? w->caption() : "";
  }
  bool ended() override { return binding_.ended(); }

 private:
  // Qt never runs a timer's handler inside itself, so a script that opens a
  // modal from inside a modal needs a poller of its own for the inner one.
  void start_poller() {
    pollers_.push_back(std::make_unique<support::ModalPoller>([this](QWidget& m) { poll(&m); }));
    pollers_.back()->start();
  }

  void poll(QWidget* modal) {
    // Patience is counted for one modal at a time: the clock starts again whenever a different one
    // is found.
    if (modal != watched_) watched_ = modal, since_.start();
    // The inner poller also finds the outer modal while that one's script is still running; it
    // must not be played twice.
    if (std::find(playing_.begin(), playing_.end(), modal) != playing_.end()) return;
    playing_.push_back(modal);
    start_poller();
    if (since_.elapsed() > modal_patience_ms) {
      // ADD_FAILURE records the failure without leaving the function, so the close that lets the
      // modal's loop end still follows.
      ADD_FAILURE() << "modal left up for " << modal_patience_ms
                    << " ms: " << modal->windowTitle().toStdString();
      send_close(*modal);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      answer_box(*box);
    } else if (tk::Window* w = readback::window_of(modal)) {
      act_on(*w);
    }
    // Nested calls have removed their own pollers by now, so the last one is the one started
    // above. The modal may be deleted already; only its address is used here.
    pollers_.pop_back();
    std::erase(playing_, modal);
  }

  void answer_box(QMessageBox& box) {
    const std::string text = readback::box_text(box);
    if (!answer) ADD_FAILURE() << "message box with no player to answer it: " << text;
    // Without a player the failure is recorded and the box is still answered, so that the
    // program's loop can go on.
    const int a = answer ? answer(text) : 0;
    QAbstractButton* button = box.button(standard_for(a));
    if (!button) {
      if (answer) ADD_FAILURE() << "player gave answer " << a << " to box: " << text;
      button = box.escapeButton();
    }
    // With no escape button either, nothing is clicked and the box is left to the patience limit
    // in poll().
    if (button) click_centre(*button);
  }

  void act_on(tk::Window& w) {
    if (act) return act(w);
    ADD_FAILURE() << "modal window \"" << w.caption() << "\" with no player to act on it";
    close_box(w);
  }

  // Declared first, so it is made before the pollers and destroyed after them.
  qtk::Binding binding_;
  std::vector<std::unique_ptr<support::ModalPoller>> pollers_;  // innermost last
  std::vector<QWidget*> playing_;  // modals whose script is running now
  QWidget* watched_ = nullptr;
  QElapsedTimer since_;
  // Started once in the constructor: now_ms() counts from the making of the driver.
  QElapsedTimer clock_;
};

}  // namespace

std::unique_ptr<Driver> make_driver() {
  support::reopen_event_loops();
  return std::make_unique<QtDriver>();
}
