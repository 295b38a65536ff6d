// A mouse for a compositor whose seat has none: holds a virtual pointer
// (zwlr_virtual_pointer_v1, which sway offers) for as long as it runs, so that
// clients have a pointer from the start, and clicks where told on its input.
//
//   sway_pointer WIDTH HEIGHT     the layout's size in logical pixels
//   stdin: "click X Y" per line   moves there and clicks the left button;
//                                 "ok" on stdout once the compositor has it
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <wayland-client.h>

#include "virtual-pointer-client-protocol.h"
#include "wl_global.h"

static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sway_pointer WIDTH HEIGHT\n");
    return 2;
  }
  const uint32_t width = (uint32_t)atoi(argv[1]), height = (uint32_t)atoi(argv[2]);
  struct wl_display* display;
  struct zwlr_virtual_pointer_manager_v1* manager =
      bind_global("sway_pointer", &zwlr_virtual_pointer_manager_v1_interface, 1, &display);
  if (!manager) return 1;
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, NULL);
  wl_display_roundtrip(display);
  printf("ok\n");
  fflush(stdout);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    unsigned x, y;
    if (sscanf(line, "click %u %u", &x, &y) != 2) {
      fprintf(stderr, "sway_pointer: what is \"%s\"?\n", line);
      return 2;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (wl_display_roundtrip(display) < 0) return 1;
    printf("ok\n");
    fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
