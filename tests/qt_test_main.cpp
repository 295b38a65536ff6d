// The main() of every test on the Qt binding: one application for all cases,
// on the offscreen platform unless told otherwise. Listing the tests happens
// at build time, outside ctest's environment and with no display.
#include <gtest/gtest.h>

#include <QApplication>

#include "toolkit/qt/qt_binding.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  qtk::prepare_application(app);
  return RUN_ALL_TESTS();
}
