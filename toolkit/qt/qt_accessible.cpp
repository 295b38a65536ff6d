#include "toolkit/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_label.h"
#include "toolkit/qt/qt_picture.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

QRect printed_extent(const tk::PrintRecord& t) {
  const QFontMetrics m(to_qfont(t.font));
  const QStringList lines = with_line_breaks(t.text).split(QLatin1Char('\n'));
  int width = 0;
  for (const QString& line : lines) width = std::max(width, m.horizontalAdvance(line));
  return {t.at.x, t.at.y, width, m.lineSpacing() * static_cast<int>(lines.size())};
}

namespace {

// Printed texts and labels say what a window shows, and the window's
// description says it again in words: tied to the window, they are not read
// out a second time as loose labels when it appears (Orca reads a dialog's
// untied labels of three words or more in place of its description).
QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> tied_to_window(
    QWidget* on, QAccessible::Relation match) {
  if (!on || !(match & QAccessible::Controller)) return {};
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(on->window());
  if (!window) return {};
  return {{window, QAccessible::Controller}};
}

// The parts of a parent widget that have no widget of their own: cells or
// items of a picture area, texts printed on a window. Each part is found again
// by its index, so one object serves whatever the part shows now.
class PartAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  PartAccessible(QWidget* parent, int index) : parent_(parent), index_(index) {}

  bool isValid() const override { return parent_ && index_ < count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent_ ? parent_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return parent_ ? QAccessible::queryAccessibleInterface(parent_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value)) return {};
    if (t == QAccessible::Value && role() != QAccessible::StaticText) return {};
    if (const Picture* p = picture())
      return to_qt(p->part_names()[static_cast<std::size_t>(index_)]);
    return to_qt(printed()[static_cast<std::size_t>(index_)].text);
  }

  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return picture() ? QVector<QPair<QAccessibleInterface*, QAccessible::Relation>>{}
                     : tied_to_window(parent_, match);
  }

  QRect rect() const override {
    const Picture* p = picture();
    if (!p && isValid()) {
      const QRect e = printed_extent(printed()[static_cast<std::size_t>(index_)]);
      return {parent_->mapToGlobal(e.topLeft()), e.size()};
    }
    if (!p || !isValid()) return parent_ ? QRect(parent_->mapToGlobal(QPoint()), QSize()) : QRect();
    const int columns = p->part_columns();
    const int rows = (count() + columns - 1) / columns;
    const int w = p->draw_width() / columns, h = p->draw_height() / std::max(1, rows);
    const int b = tk::border_width(p->border());
    const QPoint at(b + w * (index_ % columns), b + h * (index_ / columns));
    return QRect(parent_->mapToGlobal(at), QSize(w, h));
  }

  QAccessible::Role role() const override {
    const Picture* p = picture();
    if (!p) return QAccessible::StaticText;
    return p->parts() == tk::Picture::Parts::table ? QAccessible::Cell : QAccessible::ListItem;
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!parent_ || !parent_->isVisible()) s.invisible = true;
    const Picture* p = picture();
    if (!p) {
      s.readOnly = true;
      return s;
    }
    s.focusable = true;
    s.focused = parent_->hasFocus() && p->focus_part() == index_;
    if (p->parts() == tk::Picture::Parts::list) {
      s.selectable = true;
      s.selected = p->selected_part() == index_;
    }
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface && picture() &&
        picture()->parts() == tk::Picture::Parts::table)
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return picture() ? index_ % picture()->part_columns() : 0; }
  int rowIndex() const override { return picture() ? index_ / picture()->part_columns() : 0; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

 private:
  const Picture* picture() const {
    auto* w = dynamic_cast<PictureWidget*>(parent_.data());
    return w ? &w->owner() : nullptr;
  }
  const std::vector<tk::PrintRecord>& printed() const {
    static const std::vector<tk::PrintRecord> none;
    auto* w = dynamic_cast<WindowWidget*>(parent_.data());
    return w ? w->owner().printed().records() : none;
  }
  int count() const {
    if (const Picture* p = picture()) return static_cast<int>(p->part_names().size());
    return static_cast<int>(printed().size());
  }

  QPointer<QWidget> parent_;
  int index_;
};

// Part objects are made as readers ask for them and kept, registered with Qt's
// cache, until their parent's interface goes. At the very end Qt's cache
// deletes every interface itself, parts included.
class Parts {
 public:
  explicit Parts(QWidget* parent) : parent_(parent) {}
  ~Parts() {
    if (QCoreApplication::closingDown()) return;
    for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  QAccessibleInterface* at(int index) {
    if (index < 0) return nullptr;
    while (static_cast<int>(ids_.size()) <= index)
      ids_.push_back(QAccessible::registerAccessibleInterface(
          new PartAccessible(parent_, static_cast<int>(ids_.size()))));
    return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
  }
  int index_of(const QAccessibleInterface* iface) const {
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(iface));
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
  }

 private:
  QWidget* parent_;
  std::vector<QAccessible::Id> ids_;
};

// A window: a frame or a dialog by its design, named by the game, with its
// controls and then the texts printed on it as children.
class WindowAccessible : public QAccessibleWidget {
 public:
  explicit WindowAccessible(WindowWidget* w)
      : QAccessibleWidget(w, w->owner().design().frame == tk::Frame::dialog ? QAccessible::Dialog
                                                                            : QAccessible::Window),
        parts_(w) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const std::string& name = owner().accessible_name();
      if (!name.empty()) return to_qt(name);
    }
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return widgets() + printed(); }
  QAccessibleInterface* child(int index) const override {
    if (index < widgets()) return QAccessibleWidget::child(index);
    return index < childCount() ? parts_.at(index - widgets()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int part = parts_.index_of(child);
    if (part >= 0) return part < printed() ? widgets() + part : -1;
    return QAccessibleWidget::indexOfChild(child);
  }

 private:
  Window& owner() const { return static_cast<WindowWidget*>(widget())->owner(); }
  int widgets() const { return QAccessibleWidget::childCount(); }
  int printed() const { return static_cast<int>(owner().printed().records().size()); }
  mutable Parts parts_;
};

// A picture area: a table or a list of its parts, or an image or a plain
// drawing, named by the game.
// A table offers its cells as children only, without the table interface:
// with it Orca reads a whole row of cells at each move to another row.
class PictureAccessible : public QAccessibleWidget {
 public:
  explicit PictureAccessible(PictureWidget* w) : QAccessibleWidget(w), parts_(w) {}

  QAccessible::Role role() const override {
    switch (owner().parts()) {
      case tk::Picture::Parts::table:
        return QAccessible::Table;
      case tk::Picture::Parts::list:
        return QAccessible::List;
      default:
        return QAccessible::Graphic;
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = widget()->focusPolicy() != Qt::NoFocus;
    s.focused = widget()->hasFocus();
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return to_qt(owner().accessible_name());
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return parts(); }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < parts() ? parts_.at(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const int i = parts_.index_of(child);
    return i < parts() ? i : -1;
  }
  QAccessibleInterface* focusChild() const override {
    return widget()->hasFocus() ? child(owner().focus_part()) : nullptr;
  }

 private:
  const Picture& owner() const { return static_cast<PictureWidget*>(widget())->owner(); }
  int parts() const {
    return owner().parts() == tk::Picture::Parts::none
               ? 0
               : static_cast<int>(owner().part_names().size());
  }
  mutable Parts parts_;
};

// A label: a static text named by its caption (or the name the game gives
// it), tied to its window like the printed texts.
class LabelAccessible : public QAccessibleWidget {
 public:
  explicit LabelAccessible(LabelWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
  // A label hidden by painting is hidden to readers as a hidden widget is.
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (!label().painted()) s.invisible = true;
    return s;
  }
  QRect rect() const override { return label().painted() ? QAccessibleWidget::rect() : QRect(); }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
    }
    return QAccessibleWidget::text(t);
  }
  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return QAccessibleWidget::relations(match) + tied_to_window(widget(), match);
  }

 private:
  const LabelWidget& label() const { return *static_cast<const LabelWidget*>(widget()); }
};

QAccessibleInterface* factory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("QLabel")) {
    auto* l = dynamic_cast<LabelWidget*>(object);
    return l ? new LabelAccessible(l) : nullptr;
  }
  // Classes without a meta-object of their own are asked for as QWidget.
  if (class_name != QLatin1String("QWidget")) return nullptr;
  if (auto* w = dynamic_cast<WindowWidget*>(object)) return new WindowAccessible(w);
  if (auto* p = dynamic_cast<PictureWidget*>(object)) return new PictureAccessible(p);
  return nullptr;
}

}  // namespace

void install_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(factory);
    return true;
  }();
  (void)installed;
}

void tell_readers(QWidget& picture, int part, tk::Told what) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&picture);
  if (!iface) return;
  if (part >= 0) iface = iface->child(part);
  if (!iface) return;
  switch (what) {
    case tk::Told::name: {
      QAccessibleEvent e(iface, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case tk::Told::selection: {
      QAccessible::State changed;
      changed.selected = true;
      QAccessibleStateChangeEvent state(iface, changed);
      QAccessible::updateAccessibility(&state);
      if (iface->state().selected) {
        QAccessibleEvent e(iface, QAccessible::Selection);
        QAccessible::updateAccessibility(&e);
      }
      break;
    }
    case tk::Told::focus: {
      if (!picture.hasFocus()) break;
      QAccessibleEvent e(iface, QAccessible::Focus);
      QAccessible::updateAccessibility(&e);
      break;
    }
    case tk::Told::announcement:
      break;  // said by the window (announce)
  }
}

namespace {

// Words said once: a notification that shows itself, the one thing Orca 43
// speaks unprompted of any application whatever has the focus (it ignores
// name changes of cells, and Qt 6.4 sends a changed description without the
// text). Each announcement is an object of its own, as Orca reads the name
// after the event: a later announcement must not change what it reads.
class Notification : public QAccessibleInterface {
 public:
  Notification(QWidget* window, QString words) : window_(window), words_(std::move(words)) {}
  bool isValid() const override { return window_; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return window_ ? QAccessible::queryAccessibleInterface(window_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? words_ : QString();
  }
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    return s;
  }

 private:
  QPointer<QWidget> window_;
  QString words_;
};

// The last few notifications of a window stay registered, for a reader that
// reads one late; older ones go.
constexpr std::size_t kept_notifications = 8;

// Says a window's words from the event loop, after the focus events of the
// handler that spoke, or of the window's activation if it is not active.
class Announcer : public QObject {
 public:
  explicit Announcer(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }
  ~Announcer() override {
    if (QCoreApplication::closingDown()) return;
    for (const QAccessible::Id id : said_) QAccessible::deleteAccessibleInterface(id);
  }
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;
  static Announcer& of(QWidget& window) {
    for (QObject* c : window.children())
      if (auto* a = dynamic_cast<Announcer*>(c)) return *a;
    return *new Announcer(window);
  }
  void add(const QString& words) {
    pending_.push_back(words);
    if (window_.isActiveWindow()) say_soon();
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && !pending_.empty()) say_soon();
    if (e->type() == QEvent::Hide) pending_.clear();
    return false;
  }

 private:
  void say_soon() {
    QTimer::singleShot(0, this, [this] {
      const std::vector<QString> words = std::move(pending_);
      pending_.clear();
      if (QAccessible::isActive())
        for (const QString& w : words) say(w);
    });
  }
  void say(const QString& words) {
    const QAccessible::Id id =
        QAccessible::registerAccessibleInterface(new Notification(&window_, words));
    said_.push_back(id);
    QAccessibleEvent shown(QAccessible::accessibleInterface(id), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    if (said_.size() > kept_notifications) {
      QAccessible::deleteAccessibleInterface(said_.front());
      said_.erase(said_.begin());
    }
  }
  QWidget& window_;
  std::vector<QString> pending_;
  std::vector<QAccessible::Id> said_;
};

}  // namespace

void announce(QWidget& window, const QString& words) {
  if (!QAccessible::isActive() || words.isEmpty()) return;
  Announcer::of(window).add(words);
}

void tell_window_named(QWidget& window) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent e(&window, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&e);
}

}  // namespace qtk
