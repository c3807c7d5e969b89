# Top-level commands. `make test` and `make run` do all set-up themselves.
JOBS ?= $(shell nproc)
TEST_DIR  := build/test
BENCH_DIR := build/bench
RUN_DIR   := build/release

# The game `make run` starts: the bundled sample, or the folder GAME=DIR names.
GAME ?=
# Not exported as make would: it would expand a $(...) in them (see package below).
unexport GAME MAINTAINER
# Remembers that the package list was found installed; see scripts/install-deps.sh.
DEPS_STAMP := build/deps.stamp
# The build's own makes would announce every folder they enter and leave.
MAKEFLAGS += --no-print-directory

.PHONY: all deps test bench run run-configured package clean

all: run-configured
	cmake --build $(RUN_DIR) -j $(JOBS)

deps:
	@DEPS_STAMP=$(DEPS_STAMP) bash scripts/install-deps.sh

# A configured tree re-runs its configuration by itself when a CMakeLists.txt
# changes, so it is configured here only once. Ninja finds that nothing is to
# be done in half a second, where make takes several; a tree made for make
# before is configured anew for Ninja (ccache keeps that rebuild short).
run-configured: deps
	@if [ ! -f $(RUN_DIR)/build.ninja ]; then \
	  cmake --fresh -G Ninja -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TESTS=OFF; fi

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON -DENGINE_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	bash tools/check-platform-includes.sh
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $$(find $(BENCH_DIR)/bench -type f -name "bench_*" -perm -u+x | sort); do \
	  [ -x "$$b" ] || continue; echo "== $$b"; \
	  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$$b" || true; \
	done

RUN_SHOT  := $(abspath build/run-screenshot.png)

# Whether the display named can be opened: a Wayland socket, or an X server the X
# library reaches (the client would otherwise fall back to a headless run of its own,
# one without an end).
DISPLAY_OPENS := { [ -n "$$WAYLAND_DISPLAY" ] && { [ -S "$$WAYLAND_DISPLAY" ] || \
  [ -S "$${XDG_RUNTIME_DIR:-/nonexistent}/$$WAYLAND_DISPLAY" ]; }; } || \
  { [ -n "$$DISPLAY" ] && python3 -c 'import ctypes, sys; sys.exit(0 if ctypes.CDLL("libX11.so.6").XOpenDisplay(None) else 1)' 2>/dev/null; }

# Builds only the program: the game needs nothing else. GAME reaches the client
# through the environment as it was given (see package below), and so does the
# screenshot's path, which holds the checkout's (spaces and all).
run: export RUN_GAME := $(value GAME)
run: export RUN_SCREENSHOT := $(RUN_SHOT)
run: run-configured
	@cmake --build $(RUN_DIR) -j $(JOBS) --target game_app
	@if [ -x $(RUN_DIR)/proj.linux/game ]; then \
	  if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then why="no display (DISPLAY and WAYLAND_DISPLAY are unset)"; \
	  elif $(DISPLAY_OPENS); then why=; \
	  else why="the display cannot be opened (DISPLAY=$$DISPLAY, WAYLAND_DISPLAY=$$WAYLAND_DISPLAY)"; fi; \
	  if [ -z "$$why" ]; then $(RUN_DIR)/proj.linux/game $${RUN_GAME:+"$$RUN_GAME"}; \
	  else echo "make run: $$why: running headless for 120 frames"; \
	    $(RUN_DIR)/proj.linux/game --headless --frames 120 --screenshot "$$RUN_SCREENSHOT" $${RUN_GAME:+"$$RUN_GAME"} && \
	    echo "make run: ran headless; the last frame is in $$RUN_SCREENSHOT"; fi; \
	else echo "make run: the application is not built yet"; fi

# A game's Debian package and tar.gz, from the release build, into build/package/.
# GAME and MAINTAINER reach the script through the environment as they were given:
# spliced into the recipe, a quote, a backquote or a line break in them would change
# the command, and make would run a $(...) in them when it expands or exports them.
PACKAGE_DIR := build/package
package: export PACKAGE_GAME := $(or $(value GAME),samples)
package: export PACKAGE_MAINTAINER := $(value MAINTAINER)
package: run-configured
	@cmake --build $(RUN_DIR) -j $(JOBS) --target game_app game_info
	@MAINTAINER="$$PACKAGE_MAINTAINER" bash scripts/package-game.sh "$$PACKAGE_GAME" $(RUN_DIR)/proj.linux/game \
	  $(RUN_DIR)/proj.linux/game-info $(PACKAGE_DIR)

clean:
	rm -rf build
