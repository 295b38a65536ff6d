// Qt's messages, for the two endings Qt gives the program when its display
// is missing or goes away: one line on stderr and exit status 1 in both,
// never Qt's abort with a core dump, nor a crash in the exit handlers.
#pragma once

namespace qtk::messages {
// Before the application is built: hold Qt's messages; if no display can be
// opened, say so in one line naming the display asked for, and exit 1.
void hold(int argc, char** argv);
// Once the application stands: let what was held go out, and watch the X
// connection, if any, for the moment it breaks.
void opened();
// Before the application goes: Qt's messages go straight out again.
void restore();
// Ends the program at once with one line, "<program>: <why>", and status 1:
// for what leaves it nothing it could go on with.
[[noreturn]] void end_with_line(const char* why);
}  // namespace qtk::messages
