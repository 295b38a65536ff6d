#include "toolkit/qt/qt_placement.h"

#include <QElapsedTimer>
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

// Centres its window again whenever its frame, its size or, while it
// settles, its owner's frame or its own place changes: the manager's frame
// arrives after the first placement, with no event of its own, a box may
// still grow to its text once shown, and the owner may itself be placed
// again once framed. A look every few milliseconds for the first seconds
// catches what no event announces; after that only the window's own frame
// and size count, so a move by the player is left alone.
class Centring : public QObject {
 public:
  Centring(QWidget& top, const QWidget* owner) : QObject(&top), top_(top), owner_(owner) {
    top.installEventFilter(this);
    settling_.setInterval(25);
    QObject::connect(&settling_, &QTimer::timeout, this, [this] {
      // Settled once it has stayed where it was sent for a while after the
      // first seconds: on a loaded machine the manager's answers come late.
      ++looks_;
      if (looks_ > most_looks || (looks_ > settling_looks && calm_ > calm_looks)) settling_.stop();
      recentre();
    });
  }

  // Centres again now, as when the owner has just been placed by its frame.
  void recentre_now() {
    if (!top_.isVisible()) return;
    centred_ = key();
    move_frame_to(top_, centred(top_, centred_.outer, owner_));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == &top_) switch (e->type()) {
        case QEvent::Show:
          looks_ = calm_ = 0;
          settling_.start();
          [[fallthrough]];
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
  static constexpr int settling_looks = 120;  // three seconds at the least
  static constexpr int calm_looks = 40;       // a second where it was sent
  static constexpr int most_looks = 800;      // twenty seconds at the most
  static constexpr int player_moved_after_ms = 300;

  struct Key {
    QMargins margins{-1, -1, -1, -1};
    QSize outer;
    QRect owner;
    bool operator==(const Key&) const = default;
  };

  Key key() const {
    const bool settling = settling_.isActive();
    return {margins(top_), frame_rect(top_).size(),
            settling && owner_ && owner_->isVisible() ? frame_rect(*owner_) : QRect()};
  }

  void recentre() {
    if (!top_.isVisible()) return;
    Key now = key();
    const bool settling = settling_.isActive();
    if (!settling) now.owner = centred_.owner;  // settled: the owner's moves are its own
    // While it settles, also wherever it is not where it was sent: a request
    // may be overtaken by the manager's answer to an earlier one, which Qt
    // takes for the window's place, and a second request to go where Qt
    // believes the window is already would never be sent.
    const bool astray = settling && frame_rect(top_).topLeft() != centred(top_, now.outer, owner_);
    // But a framed window that has already stayed where it was sent, and
    // moves with nothing else changed, was moved by the player: it stays
    // there. (Unframed, the move is the frame arriving, reported before its
    // size.)
    const bool framed = !now.margins.isNull() && now.margins != Key{}.margins;
    if (now == centred_ && astray && framed && calm_ > 0 &&
        calm_since_.elapsed() >= player_moved_after_ms) {
      settling_.stop();
      return;
    }
    if (now == centred_ && !astray) {
      if (calm_++ == 0) calm_since_.start();
      return;
    }
    calm_ = 0;
    recentre_now();
  }

  QWidget& top_;
  QPointer<const QWidget> owner_;
  QTimer settling_;
  int looks_ = 0;
  int calm_ = 0;  // looks in a row that found it where it was sent
  QElapsedTimer calm_since_;
  Key centred_;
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

void recentre_boxes_on(const QWidget& owner) {
  for (QWidget* child : owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) continue;
    for (QObject* o : child->children())
      if (auto* c = dynamic_cast<Centring*>(o)) c->recentre_now();
  }
}

}  // namespace qtk
