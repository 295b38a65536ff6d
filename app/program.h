// The whole program on the Qt binding, as main() runs it: open the title
// window, then the event loop until the game says the program is over.
#pragma once

namespace program {
int run(int& argc, char** argv);  // the exit status
}  // namespace program
