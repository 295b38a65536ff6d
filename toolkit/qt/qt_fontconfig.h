// A font configuration built in memory for the program's start-up. Reading the
// system's XML configuration (some fifty files) was a third of the
// instructions from exec to the title window's pixels; the few rules that
// change how our faces are found and drawn fit in one short string. Anything
// this cannot vouch for (a user's or an administrator's own settings, a rule
// file it does not know, a face the game asks for that it cannot find) keeps
// the system's configuration.
#pragma once

#include <string>

using FcConfig = struct _FcConfig;

namespace qtk::fontconfig {

// The in-memory configuration, fonts loaded, or nullptr where the system's
// must be used; `why` then says why. The caller owns the result
// (FcConfigDestroy).
FcConfig* build(std::string* why = nullptr);

// Makes build()'s configuration fontconfig's current one, before Qt reads
// any font. PENNAVEL_SYSTEM_FONTCONFIG=1 keeps the system's: the test that
// compares the two renders sets it. Says whether the built one is in use.
bool use_for_start_up();
// Whether use_for_start_up() put the built configuration in place.
bool built_in_use();

}  // namespace qtk::fontconfig
