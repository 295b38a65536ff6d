// The Qt 6 Widgets binding: the real program. It implements every operation
// of toolkit.h on real windows. This header stays free of Qt types, so the
// start-up code can use it without seeing Qt. A display that cannot be
// opened, or that goes away, ends the program with one line on stderr and exit
// status 1.
#pragma once

#include <memory>

// Sets QT_XCB_NO_XI2 as the program starts Qt with it: to 1 unless the user
// set it; a value of 0, or none, the user's word to keep XInput 2, is taken
// away, since Qt reads any value at all as "off".
void choose_xinput2();

class QtPlatform {
 public:
  QtPlatform(int& argc, char** argv);
  ~QtPlatform();
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;
  int run();  // the event loop, until the program ends

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
