#include "toolkit/qt/qt_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "toolkit/qt/qt_picture.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"
#include "toolkit/raster.h"

namespace qtk {

void PrintedTexts::fill(tk::Point a, tk::Point b) {
  const auto [tl, br] = tk::raster::ordered(a, b);
  std::erase_if(texts_, [&](const Text& t) {
    return t.at.x >= tl.x && t.at.x <= br.x && t.at.y >= tl.y && t.at.y <= br.y;
  });
}

std::vector<QString> PrintedTexts::texts() const {
  std::vector<QString> v;
  for (const Text& t : texts_) v.push_back(to_qt(t.text));
  return v;
}

namespace {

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
    return printed()[static_cast<std::size_t>(index_)];
  }

  QRect rect() const override {
    const Picture* p = picture();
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
  std::vector<QString> printed() const {
    auto* w = dynamic_cast<WindowWidget*>(parent_.data());
    return w ? w->owner().printed().texts() : std::vector<QString>{};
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
  int printed() const { return static_cast<int>(owner().printed().texts().size()); }
  mutable Parts parts_;
};

// A picture area: a table or a list of its parts, or an image or a plain
// drawing, named by the game.
class PictureAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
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
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface && owner().parts() == tk::Picture::Parts::table)
      return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || column < 0 || column >= columnCount()) return nullptr;
    return child(row * columnCount() + column);
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return owner().part_columns(); }
  int rowCount() const override { return (parts() + columnCount() - 1) / columnCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  const Picture& owner() const { return static_cast<PictureWidget*>(widget())->owner(); }
  int parts() const {
    return owner().parts() == tk::Picture::Parts::none
               ? 0
               : static_cast<int>(owner().part_names().size());
  }
  mutable Parts parts_;
};

QAccessibleInterface* factory(const QString& class_name, QObject* object) {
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
  }
}

void tell_window_named(QWidget& window) {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent e(&window, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&e);
}

}  // namespace qtk
