// Windows come and go all game long: eight or so a game, each with the
// program's icon. Made afresh for every window, the icon left one more copy in
// Qt's pixmap cache each time, and the real program grew by some 25 KiB a game
// (up to the cache's 10 MiB). Every window must show one shared icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"

namespace {

TEST(WindowIcon, every_window_shows_one_shared_icon) {
  qtk::Binding binding;
  qtk::give_application_icon();  // as the first window's first paint does
  tk::WindowDesign board, dialog;
  dialog.frame = tk::Frame::dialog;
  dialog.taskbar = false;
  const auto first = binding.create_window(board);
  const QIcon icon = qtk::readback::widget(*first)->windowIcon();
  ASSERT_FALSE(icon.isNull());
  for (const tk::WindowDesign& design : {board, dialog, board}) {
    const auto next = binding.create_window(design);
    EXPECT_EQ(qtk::readback::widget(*next)->windowIcon().cacheKey(), icon.cacheKey());
  }
}

}  // namespace
