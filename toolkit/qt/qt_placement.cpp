#include "toolkit/qt/qt_placement.h"

#include <QCursor>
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
#include <vector>

#include "toolkit/qt/qt_native_frame.h"

namespace qtk {
namespace {

QMargins margins(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  return handle && top.isVisible() ? handle->frameMargins() : QMargins();
}

// Centres its window again whenever its frame, its size or, while it
// settles, its owner's frame changes: the manager frames a window after the
// first placement, a box may still grow to its text once shown, and the
// owner may itself be placed again once framed. Each of those is an event
// (the frame's through frame_changed_event), so nothing here depends on how
// soon the manager answers.
//
// A manager's answer to an earlier request may overtake a later one, and a
// busy one may place a window by where it was mapped: while it settles, a
// window reported at a place it was sent to before is sent again, and so is
// one the manager put somewhere of its own. A move the player makes with the
// mouse (see reported) stays, and from then on only the window's own frame
// and size count.
class Centring : public QObject {
 public:
  Centring(QWidget& top, const QWidget* owner) : QObject(&top), top_(top), owner_(owner) {
    watch_frames();
    top.installEventFilter(this);
    // Only watched: the owner's moves are reported to it alone.
    if (owner) const_cast<QWidget*>(owner)->installEventFilter(this);
  }

  // Centres again now, as when the owner has just been placed by its frame.
  void recentre_now() {
    if (top_.isVisible()) send(key());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    const bool resized_or_framed = type == QEvent::Resize || type == frame_changed_event();
    if (watched == &top_) {
      // Shown by the program, not back from minimized.
      if (type == QEvent::Show && !e->spontaneous()) start();
      if (type == QEvent::Move && e->spontaneous()) reported(top_.geometry().topLeft());
      if (type == QEvent::Show || type == QEvent::Move || resized_or_framed) later();
    } else if (watched == owner_ && (type == QEvent::Move || resized_or_framed) && settling()) {
      later();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  // Followed this long after showing at the most: the owner's moves and the
  // manager's late answers.
  static constexpr qint64 settling_ms = 20000;

  struct Key {
    QMargins margins{-1, -1, -1, -1};
    QSize outer;
    QRect owner;
    bool operator==(const Key&) const = default;
  };

  bool settling() const { return !released_ && shown_.isValid() && shown_.elapsed() < settling_ms; }

  Key key() const {
    return {margins(top_), frame_rect(top_).size(),
            settling() && owner_ && owner_->isVisible() ? frame_rect(*owner_) : QRect()};
  }

  QPoint client_at(const Key& k) const {
    const QMargins m = margins(top_);
    return centred(top_, k.outer, owner_) + QPoint(m.left(), m.top());
  }

  // Where it was placed before it was mapped counts as sent: a busy manager
  // may answer with it after the moves that centred the window.
  void start() {
    // The window's own geometry changes as the server reports it, which a
    // widget hears of only where its own belief changes with it.
    if (QWindow* handle = top_.windowHandle(); handle && !watching_) {
      watching_ = true;
      for (const auto changed : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged,
                                 &QWindow::heightChanged})
        connect(handle, changed, this, [this] { later(); });
    }
    shown_.start();
    pointer_at_show_ = QCursor::pos(top_.screen());
    released_ = false;
    sent_ = {top_.geometry().topLeft()};
    last_ = {};
    centred_ = Key{};
  }

  // Not from inside the event: Qt takes in a frame or a place after it.
  void later() {
    QTimer::singleShot(0, this, [this] { recentre(); });
  }

  // A move reported by the server to anywhere the window was never sent is
  // the player's while a mouse button is held (a drag under way), or with
  // the pointer on its caption bar (a drag just ended: the point grabbed
  // stays under the pointer, and some managers report the move only then).
  // Anything else while it settles is the manager's.
  void reported(QPoint client) {
    if (client == last_ || !settling()) return;
    if (std::find(sent_.begin(), sent_.end(), client) != sent_.end()) return;
    const QMargins m = margins(top_);
    const QRect caption(client - QPoint(m.left(), m.top()),
                        QSize(top_.width() + m.left() + m.right(), m.top()));
    // A pointer that has not moved since the window was shown dragged
    // nothing: it is on the caption bar by chance.
    const QPoint pointer = QCursor::pos(top_.screen());
    if (pointer_button_held() ||
        (m.top() > 0 && pointer != pointer_at_show_ && caption.contains(pointer)))
      released_ = true;
  }

  void recentre() {
    if (!top_.isVisible()) return;
    Key now = key();
    if (!settling()) now.owner = centred_.owner;  // settled: the owner's moves are its own
    const bool astray = settling() && top_.geometry().topLeft() != client_at(now);
    if (now == centred_ && !astray) return;
    send(now);
  }

  void send(const Key& now) {
    centred_ = now;
    const QPoint at = client_at(now);
    last_ = at;
    if (std::find(sent_.begin(), sent_.end(), at) == sent_.end()) sent_.push_back(at);
    move_frame_to(top_, centred(top_, now.outer, owner_));
  }

  QWidget& top_;
  QPointer<const QWidget> owner_;
  QElapsedTimer shown_;
  QPoint pointer_at_show_;
  bool watching_ = false;
  bool released_ = false;
  std::vector<QPoint> sent_;  // client positions asked for since it was shown
  QPoint last_;               // the last of them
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
    // On the screen, even where the owner is not; the caption bar first where
    // the window is larger than the screen.
    const QRect avail = screen->availableGeometry();
    at.setX(std::max(std::min(at.x(), avail.right() + 1 - outer.width()), avail.left()));
    at.setY(std::max(std::min(at.y(), avail.bottom() + 1 - outer.height()), avail.top()));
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
