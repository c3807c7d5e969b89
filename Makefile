# Top-level commands. `make test` and `make run` do all set-up themselves.
JOBS ?= $(shell nproc)
TEST_DIR  := build/test
BENCH_DIR := build/bench
RUN_DIR   := build/release

.PHONY: all deps test bench run clean

all: deps
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

deps:
	bash scripts/install-deps.sh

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

run: all
	@if [ -x $(RUN_DIR)/proj.linux/game ]; then \
	  if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(RUN_DIR)/proj.linux/game; \
	  else echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless for 120 frames"; \
	    $(RUN_DIR)/proj.linux/game --headless --frames 120 --screenshot $(RUN_SHOT) && \
	    echo "make run: ran headless; the last frame is in $(RUN_SHOT)"; fi; \
	else echo "make run: the application is not built yet"; fi

clean:
	rm -rf build
