// Renders, on the offscreen platform at the scale QT_SCALE_FACTOR gives, the
// windows whose drawings the window-manager run compares with the screen:
// the title window, the results window of a job passed without a cross, and
// the dialogue window with the heroine's portrait. Each is written to
// OUT_DIR/<name>.ppm in device pixels, its client area as the offscreen
// platform shows it (no frame there).
//
//   wm_reference OUT_DIR
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/Module1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"
#include "toolkit/qt/qt_window.h"

namespace {

bool save_ppm(const QImage& image, const std::string& path) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    std::fwrite(rgb.constScanLine(y), 1, static_cast<size_t>(rgb.width()) * 3, f);
  return std::fclose(f) == 0;
}

// Loads a form of its own, outside the lifecycle, on a window that is shown
// and has taken the screen's ratio before the load draws: what the drawings
// look like at that ratio, whatever becomes of a retained image whose ratio
// changes later.
template <class F>
bool render(const std::string& path) {
  F form;
  auto& window = static_cast<qtk::Window&>(form.window());
  QWidget* widget = qtk::readback::widget(window);
  widget->show();
  QCoreApplication::processEvents();
  window.fit_canvas();
  form.Form_Load();
  QCoreApplication::processEvents();
  return save_ppm(widget->grab().toImage(), path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wm_reference OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qtk::prepare_application(app);
  bool ok = true;
  {
    qtk::Binding binding;
    ok = render<Form3>(out + "/title.ppm") && ok;
    Module1::jobs_done = 0;
    Module1::miss_count = 0;
    Module1::paint_left = 30;
    Module1::memo_left = 10;
    ok = render<Form2>(out + "/results.ppm") && ok;
    Module1::scene = "clear1";
    ok = render<Form4>(out + "/dialogue.ppm") && ok;
  }
  if (!ok) std::fprintf(stderr, "wm_reference: cannot write the images to %s\n", out.c_str());
  return ok ? 0 : 1;
}
