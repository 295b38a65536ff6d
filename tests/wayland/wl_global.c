/*
 * Connects to the compositor and binds one global: bind_global() passes a struct wanted to the
 * registry listener, global() fills it in during the roundtrip, and the result is read from it
 * afterwards.
 */
#include "wl_global.h"

#include <stdio.h>
#include <string.h>

struct wanted {
  const struct wl_interface* interface;
  uint32_t version;
  void* bound;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  struct wanted* w = data;
  /* The first match wins. It is bound at the version asked for, even if more is offered: asked for
     4 and offered 5, it binds 4. */
  if (!w->bound && strcmp(interface, w->interface->name) == 0 && version >= w->version)
    w->bound = wl_registry_bind(registry, name, w->interface, w->version);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

void* bind_global(const char* who, const struct wl_interface* interface, uint32_t version,
                  struct wl_display** display) {
  *display = wl_display_connect(NULL);
  if (!*display) {
    fprintf(stderr, "%s: no Wayland display\n", who);
    return NULL;
  }
  struct wanted w = {interface, version, NULL};
  struct wl_registry* registry = wl_display_get_registry(*display);
  wl_registry_add_listener(registry, &registry_listener, &w);
  /* Globals are announced as events; until this returns, bound says nothing. */
  wl_display_roundtrip(*display);
  if (!w.bound) {
    fprintf(stderr, "%s: the compositor offers no %s (version %u)\n", who, interface->name,
            (unsigned)version);
    wl_display_disconnect(*display);
    *display = NULL;
  }
  return w.bound;
}
