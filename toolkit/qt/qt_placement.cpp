#include "toolkit/qt/qt_placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/qt/qt_native_frame.h"

namespace qtk {
namespace {

// The frame rectangle of a top-level widget as the platform reports it now
// (the client area alone while no frame is reported).
QRect frame_rect(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  if (!handle || !top.isVisible()) return top.geometry();
  // QWidget's own frame geometry keeps the frame Qt saw when the widget was
  // shown, which is none under an X manager; the window's is current.
  return handle->frameGeometry();
}

QMargins margins(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  return handle && top.isVisible() ? handle->frameMargins() : QMargins();
}

// Moves a shown top-level widget so that its frame's top-left corner is at
// `at`.
void move_frame_to(QWidget& top, QPoint at) {
  // QWidget::move() on a shown window goes by the frame Qt saw at show time
  // and leaves a window that has since been framed where it is: place the
  // client area inside the frame the platform reports now.
  const QMargins m = margins(top);
  const QPoint client = at + QPoint(m.left(), m.top());
  if (top.geometry().topLeft() != client)
    top.setGeometry(QRect(client, top.size()));
  else if (QWindow* handle = top.windowHandle(); handle && handle->geometry().topLeft() != client)
    handle->setGeometry(QRect(client, top.size()));  // where only the server holds another place
}

// Where the server last reported the window, or where it was last sent. Qt
// passes on no move where the server's late answer to an earlier request is
// a place it reported before: the widget then believes the later request.
QPoint server_place(const QWidget& top) {
  const QWindow* handle = top.windowHandle();
  return handle ? handle->geometry().topLeft() : top.geometry().topLeft();
}

// The frame round the owner's client area. None with no owner on screen.
QMargins owner_frame(const QWidget* owner) {
  if (!owner || !owner->isVisible()) return {};
  const QRect outer = frame_rect(*owner), client = owner->geometry();
  return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
          outer.bottom() - client.bottom()};
}

// The last frame the platform put round one of the program's windows.
QMargins& last_frame() {
  static QMargins frame;
  return frame;
}

// The frame a window not yet framed will most likely get: the one the
// platform knows of already (offscreen), or its owner's, as one manager
// frames both, or, with the owner not yet framed itself (a box the board
// opens as it loads), the last one seen.
QMargins likely_frame(const QWidget& top, const QWidget* owner) {
  const QWindow* handle = top.windowHandle();
  if (const QMargins known = handle ? handle->frameMargins() : QMargins(); !known.isNull())
    return known;
  const QMargins owners = owner_frame(owner);
  return owners.isNull() ? last_frame() : owners;
}

// Keeps one window centred on its owner (the screen with none), in three
// states:
//
//   unshown   Placed by the outer size it will most likely have once framed,
//             so that the manager maps it where it goes; placed again if it
//             grows while being shown, as a box grows to its text.
//   settling  From the program's showing it, for settle_ms at the most. The
//             manager frames it, and the owner may itself be placed again
//             once framed: each change of its frame, its size or its owner's
//             frame centres it again. Each is an event (the frame's through
//             frame_changed_event), so nothing here waits on how soon the
//             manager answers. A manager's answer to an earlier request may
//             overtake a later one, and a busy one may place a window by
//             where it was mapped: reported anywhere but where it goes, the
//             window is sent there again, unless the player dragged it.
//   settled   Where the player dragged it, or once settle_ms are over: only a
//             change of its own frame or size centres it again.
class Centring : public QObject {
 public:
  Centring(QWidget& top, const QWidget* owner, FrameFits fits)
      : QObject(&top), top_(top), fits_(fits) {
    watch_frames();
    top.installEventFilter(this);
    set_owner(owner);
    settle_.setSingleShot(true);
    settle_.setInterval(settle_ms);
    connect(&settle_, &QTimer::timeout, this, [this] { state_ = State::settled; });
  }

  static Centring* of(const QWidget& top) {
    for (QObject* o : top.children())
      if (auto* c = dynamic_cast<Centring*>(o)) return c;
    return nullptr;
  }

  void set_owner(const QWidget* owner) {
    if (owner == owner_) return;
    owner_ = owner;
    // Only watched: the owner's moves are reported to it alone.
    if (owner) const_cast<QWidget*>(owner)->installEventFilter(this);
  }

  // Not yet mapped: by the outer size it will most likely have. A window
  // whose client area gives way to its frame is its outer size until the
  // frame is known. Until its native window is made, Qt asks the manager to
  // put the frame where the window is placed; after, the client area.
  void place_unmapped() {
    const QWindow* handle = top_.windowHandle();
    const bool known = handle && !handle->frameMargins().isNull();
    const QMargins likely = likely_frame(top_, owner_);
    const bool grows = fits_ == FrameFits::around || known;
    const QSize outer = grows ? top_.size().grownBy(likely) : top_.size();
    const QPoint at = centred(top_, outer, owner_);
    if (!top_.testAttribute(Qt::WA_WState_Created)) {
      top_.move(at);
      frame_asked_at_ = at;
    } else if (frame_asked_at_ != at) {
      const QPoint client = at + QPoint(likely.left(), likely.top());
      if (top_.geometry().topLeft() != client) top_.setGeometry(QRect(client, top_.size()));
      frame_asked_at_.reset();
    }
    remember(top_.geometry().topLeft());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    const bool framed_or_resized = type == QEvent::Resize || type == frame_changed_event();
    if (watched == &top_) {
      // By the program, not minimized by the manager or back from it.
      if (type == QEvent::Show && !e->spontaneous()) shown();
      if (type == QEvent::Hide && !e->spontaneous()) hidden();
      if (type == QEvent::Resize && state_ == State::settling && !mapped()) place_unmapped();
      if (type == QEvent::Move && e->spontaneous()) reported(top_.geometry().topLeft());
      if (type == QEvent::Show || type == QEvent::Move || framed_or_resized) later();
    } else if (watched == top_.windowHandle()) {
      // The window's own geometry as the server reports it, which the widget
      // hears of only where its own belief changes with it.
      if (type == QEvent::Move || type == QEvent::Resize) later();
    } else if (watched == owner_ && state_ == State::settling) {
      if (type == QEvent::Move || framed_or_resized) later();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  enum class State { unshown, settling, settled };

  // The longest a window is followed after showing: the owner's moves and
  // the manager's late answers on a loaded machine.
  static constexpr int settle_ms = 20000;

  // What a window is centred by: a change of any of it centres it again.
  struct Key {
    QMargins margins{-1, -1, -1, -1};
    QSize outer;
    QRect owner;  // the owner's frame while it settles
    bool operator==(const Key&) const = default;
  };

  bool mapped() const {
    const QWindow* handle = top_.windowHandle();
    return handle && handle->isVisible();
  }

  void shown() {
    if (QWindow* handle = top_.windowHandle()) handle->installEventFilter(this);  // once only
    state_ = State::settling;
    settle_.start();
    pointer_at_show_ = QCursor::pos(top_.screen());
    centred_ = Key{};
    sent_.clear();
    dragged_to_.reset();
    asked_again_ = 0;
    place_unmapped();
    at_ = top_.geometry().topLeft();
  }

  void hidden() {
    state_ = State::unshown;
    settle_.stop();
  }

  // Not from inside the event: Qt takes in a frame or a place after it.
  void later() {
    QTimer::singleShot(0, this, [this] { recentre(); });
  }

  Key key() const {
    const bool settling = state_ == State::settling && owner_ && owner_->isVisible();
    return {margins(top_), frame_rect(top_).size(), settling ? frame_rect(*owner_) : QRect()};
  }

  QPoint client_at(const Key& k) const {
    const QMargins m = margins(top_);
    return centred(top_, k.outer, owner_) + QPoint(m.left(), m.top());
  }

  void recentre() {
    if (state_ == State::unshown || !top_.isVisible()) return;
    Key now = key();
    if (state_ == State::settled) now.owner = centred_.owner;  // the owner's moves are its own
    const QPoint want = client_at(now);
    // Asked again a few times at the most where only the server is astray:
    // a place that Qt rounds otherwise at a fractional scale is not asked
    // for over and over.
    const bool server_astray = server_place(top_) != want && asked_again_ < 3;
    const bool astray =
        state_ == State::settling && (top_.geometry().topLeft() != want || server_astray);
    if (astray && top_.geometry().topLeft() == want) ++asked_again_;
    if (!now.margins.isNull()) last_frame() = now.margins;
    if (now == centred_ && !astray) return;
    centred_ = now;
    dragged_to_.reset();
    remember(want);
    move_frame_to(top_, centred(top_, now.outer, owner_));
  }

  // Every client position asked for since the window was shown, the place it
  // was mapped at first: a busy manager may answer with any of them late.
  void remember(QPoint client) {
    if (std::find(sent_.begin(), sent_.end(), client) == sent_.end()) sent_.push_back(client);
  }

  // A move reported by the server to anywhere the window was never sent, while
  // it settles, is the manager's, and is undone, or the player's, and stays.
  // A busy manager may carry out a move the program asked for while the
  // player dragged the window only after the drag: the window goes back to
  // where the player put it.
  void reported(QPoint client) {
    const QPoint before = std::exchange(at_, client);
    const bool sent = std::find(sent_.begin(), sent_.end(), client) != sent_.end();
    if (state_ == State::settled && dragged_to_ && sent && client != *dragged_to_) {
      top_.setGeometry(QRect(*dragged_to_, top_.size()));
      return;
    }
    if (sent) return;
    if (state_ == State::settled && dragged_to_) dragged_to_ = client;  // dragged again
    if (state_ != State::settling) return;
    if (dragged(client, client - before)) {
      state_ = State::settled;
      dragged_to_ = client;
    }
  }

  // The player drags a window while a mouse button is held, or has just
  // dragged it: the point grabbed stays under the pointer, so the pointer is
  // on the window or ahead of it, the way it moved. Some managers report the
  // move only at the release, a busy one each step of the drag only once the
  // pointer has gone further, even off where that step left the window.
  // A pointer that has not moved since the window was shown dragged nothing:
  // it is on the window by chance.
  bool dragged(QPoint client, QPoint moved) const {
    if (pointer_button_held()) return true;
    // A window dragged as soon as it opened may not know its frame yet.
    const QMargins known = margins(top_);
    const QMargins m = known.isNull() ? likely_frame(top_, owner_) : known;
    const QRect outer = QRect(client, top_.size()).marginsAdded(m);
    const QPoint pointer = QCursor::pos(top_.screen());
    return m.top() > 0 && pointer != pointer_at_show_ && on_or_ahead(pointer, outer, moved);
  }

  QWidget& top_;
  const FrameFits fits_;
  QPointer<const QWidget> owner_;
  State state_ = State::unshown;
  QTimer settle_;
  QPoint pointer_at_show_;
  std::vector<QPoint> sent_;
  Key centred_;
  std::optional<QPoint> frame_asked_at_;  // before the native window was made
  std::optional<QPoint> dragged_to_;      // the client area where the player left it
  QPoint at_;                             // where the server last reported it
  int asked_again_ = 0;                   // where only the server was astray
};

}  // namespace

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

bool on_or_ahead(QPoint point, const QRect& r, QPoint moved) {
  double from = 0, to = 1e9;  // how many moves back from the point
  const auto within = [&](int p, int lo, int hi, int step) {
    if (step == 0) return p >= lo && p <= hi;
    const double a = double(p - hi) / step, b = double(p - lo) / step;
    from = std::max(from, std::min(a, b));
    to = std::min(to, std::max(a, b));
    return from <= to;
  };
  return within(point.x(), r.left(), r.right(), moved.x()) &&
         within(point.y(), r.top(), r.bottom(), moved.y());
}

void keep_centred(QWidget& top, const QWidget* owner, FrameFits fits) {
  Centring* c = Centring::of(top);
  if (c)
    c->set_owner(owner);
  else
    c = new Centring(top, owner, fits);
  c->place_unmapped();
}

}  // namespace qtk
