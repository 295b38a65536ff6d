#include "toolkit/qt/qt_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace qtk {
namespace {

QMargins margins(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  return handle && top.isVisible() ? handle->frameMargins() : QMargins();
}

// Centres its window again whenever the frame or the window's size changes:
// the manager's frame arrives after the first placement, and a box may still
// grow to its text once shown.
class Centring : public QObject {
 public:
  Centring(QWidget& top, const QWidget* owner) : QObject(&top), top_(top), owner_(owner) {
    top.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == &top_) switch (e->type()) {
        case QEvent::Show:
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
          // Not from inside the event: the frame may be reported just after.
          QTimer::singleShot(0, this, [this] { recentre(); });
          break;
        default:
          break;
      }
    return QObject::eventFilter(watched, e);
  }

 private:
  void recentre() {
    if (!top_.isVisible()) return;
    const QMargins m = margins(top_);
    const QSize outer = frame_rect(top_).size();
    if (m == centred_margins_ && outer == centred_size_) return;
    centred_margins_ = m;
    centred_size_ = outer;
    move_frame_to(top_, centred(top_, outer, owner_));
  }

  QWidget& top_;
  QPointer<const QWidget> owner_;
  QMargins centred_margins_{-1, -1, -1, -1};
  QSize centred_size_;
};

}  // namespace

QRect frame_rect(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  if (!handle || !top.isVisible()) return top.geometry();
  // QWidget's own frame geometry keeps the frame Qt saw when the widget was
  // shown, which is none under an X manager; the window's is current.
  return handle->frameGeometry();
}

QPoint centred(const QWidget& top, QSize outer, const QWidget* owner) {
  const bool on_owner = owner && owner->isVisible();
  const QScreen* screen = on_owner ? owner->screen() : top.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = on_owner ? frame_rect(*owner) : screen ? screen->availableGeometry() : QRect();
  if (area.isNull()) return top.pos();
  QPoint at(area.left() + (area.width() - outer.width()) / 2,
            area.top() + (area.height() - outer.height()) / 2);
  if (screen) {
    // Keep the caption bar reachable.
    const QRect avail = screen->availableGeometry();
    at.setX(std::max(at.x(), avail.left()));
    at.setY(std::max(at.y(), avail.top()));
  }
  return at;
}

void move_frame_to(QWidget& top, QPoint at) {
  if (!top.isVisible()) {
    top.move(at);
    return;
  }
  // QWidget::move() on a shown window goes by the frame Qt saw at show time
  // and leaves a window that has since been framed where it is: place the
  // client area inside the frame the platform reports now.
  const QMargins m = margins(top);
  const QPoint client = at + QPoint(m.left(), m.top());
  if (top.geometry().topLeft() != client) top.setGeometry(QRect(client, top.size()));
}

void keep_centred(QWidget& top, const QWidget* owner) { new Centring(top, owner); }

}  // namespace qtk
