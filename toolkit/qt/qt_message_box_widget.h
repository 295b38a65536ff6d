// The message box's widget: a QMessageBox whose lines end only at the game's
// CRs. Qt's box wraps its text at half the screen's width, between any two
// Japanese characters.
#pragma once

#include <QMessageBox>

class QLabel;

namespace qtk {

// Undoes Qt's wrap each time Qt sizes the box, when shown and when its layout
// is redone, unless its lines are wider than the screen: then Qt's wrap keeps
// them in sight. Its size is kept a whole number of device pixels, so that
// the server reports back the size the box has.
class MessageBoxWidget : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  // Sized to its lines before it is shown, so that it is placed at the size
  // it is shown at.
  void fit_lines() { keep_lines(0); }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QLabel* label() const;
  bool no_room() const;
  void rewrapped();
  void keep_lines(int least_width);
  bool first_paint_due_ = false;  // the server shows the frame rendered for the map
};

}  // namespace qtk
