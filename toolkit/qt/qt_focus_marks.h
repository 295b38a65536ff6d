// Keyboard cues: the focused control is marked once the player has used the
// keyboard, in every window from then on. Until then the windows look as
// they always did to a player with the mouse.
#pragma once

#include <QObject>

namespace qtk {

// Watches the whole application; the binding installs one for its lifetime.
class FocusMarks : public QObject {
 public:
  FocusMarks();
  ~FocusMarks() override;
  FocusMarks(const FocusMarks&) = delete;
  FocusMarks& operator=(const FocusMarks&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool keyboard_used_ = false;
};

}  // namespace qtk
