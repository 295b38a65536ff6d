// Starts the program as it starts for a player and saves what its first
// windows show, for the test that compares the start-up's own font
// configuration with the system's.
//
//   render_windows OUT_DIR story|board
//
// story: the title window, the start box, answered Yes, and the first scene.
// board: the title window, the start box, answered No, then the board under
// its first box (before the picture is dealt, which changes from run to run).
// Writes OUT_DIR/<window>.png and OUT_DIR/fontconfig (built or system).
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/forms.h"
#include "board/Form1.h"
#include "story/Form3.h"
#include "tests/support/qt_modal.h"
#include "toolkit/qt/qt_fontconfig.h"
#include "toolkit/qt/qt_platform.h"
#include "toolkit/qt/qt_readback.h"

namespace {

std::string out_dir;

void save(QWidget& w, const char* name) {
  const std::string path = out_dir + "/" + name + ".png";
  if (!w.window()->grab().toImage().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "render_windows: cannot write %s\n", path.c_str());
    std::_Exit(1);
  }
}

void done() {
  std::fflush(nullptr);
  std::_Exit(0);  // mid-game: nothing further to see
}

void press(QMessageBox& box, QMessageBox::StandardButton which) {
  if (QAbstractButton* b = box.button(which)) b->click();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "story") != 0 && std::strcmp(argv[2], "board") != 0)) {
    std::fprintf(stderr, "usage: render_windows OUT_DIR story|board\n");
    return 2;
  }
  out_dir = argv[1];
  const bool story = std::strcmp(argv[2], "story") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QtPlatform platform(argc, argv);
  std::ofstream(out_dir + "/fontconfig") << (qtk::fontconfig::built_in_use() ? "built" : "system");

  int boxes = 0;
  support::ModalPoller poll([&](QWidget& w) {
    auto* box = qobject_cast<QMessageBox*>(&w);
    if (!box) {  // the dialogue window
      save(w, "scene");
      done();
    }
    if (!box->isVisible()) return;
    if (boxes++ == 0) {
      save(*box, "start_box");
      press(*box, story ? QMessageBox::Yes : QMessageBox::No);
      return;
    }
    save(*box, "board_box");
    if (Form1* b = forms::form1().get()) save(*qtk::readback::widget(b->window()), "board");
    done();
  });
  poll.start();
  forms::start();
  QTimer::singleShot(0, [] {
    save(*qtk::readback::widget(forms::form3()->window()), "title");
    tk::Lifecycle::dispatch(nullptr, [] { forms::form3()->Form_Click(); });
  });
  platform.run();
  std::fprintf(stderr, "render_windows: the program ended before its windows were seen\n");
  return 1;
}
