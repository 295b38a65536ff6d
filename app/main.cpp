#include "app/forms.h"
#include "toolkit/qt/qt_platform.h"

int main(int argc, char** argv) {
  QtPlatform platform(argc, argv);
  forms::start();
  return platform.run();
}
