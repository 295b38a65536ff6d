# make run   - install what is missing, build, start the game
# make test  - install what is missing, build, run every test, then the headless ones in a
#              build without Qt, then every test again under ASan+UBSan
# make package - build build/pennavel_<version>_<arch>.deb (then: sudo apt-get install ./build/pennavel_*.deb)
# make monkey SEED=1 EVENTS=1000000 - random play of the whole game under ASan+UBSan
# make soak MINUTES=10 SEED=1       - a random hand on the real program under Xvfb (ASan+UBSan)
# make bench [BENCH_ARGS=--quick]   - start-up, memory, frames on screen, idle CPU, timer, input and
#                                     simulation figures, with the goals' verdicts

BUILD ?= build
ASAN_BUILD ?= build-asan
NOQT_BUILD ?= build-noqt
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Debian packages: build tools, Qt, the fonts the game asks for, what the
# tests of the real program drive it with (Xorg's dummy screen, whose one
# monitor can be turned off; the window managers they start:
# openbox, metacity, and GNOME's, KDE's with its Breeze frames, Xfce's and i3;
# the Wayland compositors weston, sway and KWin, and the keys, mouse, window
# lists and screenshots the tests take under them; the screen reader bus they
# read it through, and the screen reader that reads it aloud: Orca with
# speech-dispatcher's espeak-ng voice and the desktop settings it and Qt look
# at), what checks the package
# (lintian, the manual page's renderers, readelf), and what the benchmarks
# need (damage events, a session bus, callgrind).
PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev qt6-wayland libgtest-dev libx11-dev libxtst-dev \
  libfontconfig-dev libxdamage-dev \
  fonts-ipafont-gothic fonts-liberation fonts-dejavu-core \
  xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy \
  imagemagick openbox metacity weston sway grim wtype \
  libwayland-dev libwayland-bin \
  mutter kwin-x11 breeze xfwm4 i3-wm kwin-wayland plasma-wayland-protocols libglib2.0-bin python3-dbus \
  python3 desktop-file-utils appstream dpkg-dev file lintian groff-base man-db binutils clang-format \
  dbus valgrind at-spi2-core dbus-daemon python3-pyatspi \
  orca speech-dispatcher speech-dispatcher-espeak-ng dconf-service dconf-gsettings-backend \
  gsettings-desktop-schemas

.PHONY: deps configure build run test test-noqt test-asan clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pennavel

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) test-noqt
	$(MAKE) test-asan

# The game and its headless tests with no Qt at all: the Qt binding, the
# program and the Qt tests left out, and CMake forbidden to look for Qt, so
# that anything in the game that still needs it fails here.
test-noqt: deps
	@[ -f $(NOQT_BUILD)/build.ninja ] || cmake -S . -B $(NOQT_BUILD) -G Ninja --no-warn-unused-cli \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENNAVEL_QT=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
	cmake --build $(NOQT_BUILD) -j $(JOBS)
	ctest --test-dir $(NOQT_BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DPENNAVEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(NOQT_BUILD)

# Random play, in the sanitizer build.
SEED ?= 1
EVENTS ?= 1000000
MINUTES ?= 10
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
.PHONY: monkey soak

monkey: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DPENNAVEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target monkey
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ./tests/monkey/monkey --seed $(SEED) --events $(EVENTS)

soak: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DPENNAVEL_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target pennavel x11_soak
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) \
	  ./tests/monkey/x11_soak soak ./pennavel --minutes $(MINUTES) --seed $(SEED)

# The Debian package, from the release build (hardened, stripped); dpkg-shlibdeps
# finds the libraries. ctest's package.deb_is_lintian_clean lints one like it.
.PHONY: package
package: build
	cd $(BUILD) && cpack -G DEB

# Benchmarks, in an optimised build of their own: every figure a ratio to a
# baseline run side by side, with its 95 % interval; about eight minutes.
# BENCH_ARGS=--quick takes fewer rounds and shorter windows (about a minute
# and a half); names (startup memory frames idle timer latency sim) pick some of them.
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
.PHONY: bench

bench: deps
	@[ -f $(BENCH_BUILD)/build.ninja ] || cmake -S . -B $(BENCH_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench_run
	./$(BENCH_BUILD)/bench/bench_run $(BENCH_ARGS)
