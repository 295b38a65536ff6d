/* What the test clients of a compositor's input share: finding the one
 * global they use. */
#pragma once

#include <stdint.h>
#include <wayland-client.h>

/* Connects to the compositor of WAYLAND_DISPLAY and binds its global of
 * `interface` at `version`, which it must offer at least. NULL when there is
 * no compositor or no such global, said on stderr under the name `who`;
 * *display is then NULL too. */
void* bind_global(const char* who, const struct wl_interface* interface, uint32_t version,
                  struct wl_display** display);
