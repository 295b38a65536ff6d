/* Keys and clicks for KWin's seat, which the virtual backend leaves without
 * devices: a client of KWin's fake input, which KWin grants only to a program
 * that a desktop file names (X-KDE-Wayland-Interfaces).
 *
 *   kwin_input            reads lines from its input, one action each:
 *     click X Y           the left button, at X Y of the screen
 *     key CODE            a key pressed and released (a Linux input code)
 *     down CODE, up CODE  a key held, and let go
 * Each action is done and acknowledged by KWin before the next is read, and
 * "ok" is written back once it is; exit 1 if there is no fake input. */
#include <stdio.h>
#include <time.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"
#include "wl_global.h"

/* Apart in time, as a hand would be: a press and release in one frame may be
 * taken for no click at all. */
static void pause_ms(long ms) {
  struct timespec t = {0, ms * 1000000L};
  nanosleep(&t, NULL);
}

int main(void) {
  struct wl_display* display;
  struct org_kde_kwin_fake_input* input =
      bind_global("kwin_input", &org_kde_kwin_fake_input_interface, 4, &display);
  if (!input) return 1;
  org_kde_kwin_fake_input_authenticate(input, "kwin_input", "the game's tests");
  char line[128];
  setvbuf(stdout, NULL, _IOLBF, 0);
  while (fgets(line, sizeof line, stdin)) {
    double x, y;
    unsigned code;
    if (sscanf(line, "click %lf %lf", &x, &y) == 2) {
      org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                      wl_fixed_from_double(y));
      wl_display_roundtrip(display);
      pause_ms(50);
      org_kde_kwin_fake_input_button(input, 0x110 /* BTN_LEFT */, 1);
      wl_display_roundtrip(display);
      pause_ms(50);
      org_kde_kwin_fake_input_button(input, 0x110, 0);
    } else if (sscanf(line, "key %u", &code) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, code, 1);
      wl_display_roundtrip(display);
      pause_ms(30);
      org_kde_kwin_fake_input_keyboard_key(input, code, 0);
    } else if (sscanf(line, "down %u", &code) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, code, 1);
    } else if (sscanf(line, "up %u", &code) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, code, 0);
    } else {
      fprintf(stderr, "kwin_input: not understood: %s", line);
      continue;
    }
    if (wl_display_roundtrip(display) < 0) return 1;
    puts("ok");
  }
  wl_display_disconnect(display);
  return 0;
}
