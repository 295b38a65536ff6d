// What the program needs of its process's limits to run at all: file
// descriptors, address space and stack. Qt and GLib meet a lack of any of them
// deep inside, with an abort and a core dump, a crash before the title, or a
// box that can never be answered. Checked before anything else starts, and
// again as the program runs.
#pragma once

namespace qtk::limits {

// Raises each soft limit that is too low up to what is needed, where the hard
// limit allows it; otherwise says in one line which limit is too low and
// exits with status 1. A scale factor below 1, which the game's whole-pixel
// pictures cannot be shown at, becomes 1, with a line saying so.
void ensure(int argc, char** argv);

// Holds the running program to the same needs, once the application exists:
// a limit lowered from outside is raised again where it can be, or the
// program says which and exits with status 1.
void keep_watch();

}  // namespace qtk::limits
