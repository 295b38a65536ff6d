// The Qt 6 Widgets binding: the real program. It implements every operation
// of toolkit.h on real windows. This header stays free of Qt types, so the
// start-up code can use it without seeing Qt. A display that cannot be
// opened, or that goes away, ends the program with one line on stderr and exit
// status 1.
#pragma once

#include <memory>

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
