/*
 * Sets up limits and the Qt platform before any window opens.
 */
#include "app/program.h"

#include "app/forms.h"
#include "toolkit/qt/qt_limits.h"
#include "toolkit/qt/qt_platform.h"

namespace program {

int run(int& argc, char** argv) {
  qtk::limits::ensure(argc, argv);
  // Local to run, so it outlives the event loop below.
  QtPlatform platform(argc, argv);
  qtk::limits::keep_watch();
  forms::start();
  return platform.run();
}

}  // namespace program
