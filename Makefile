# The two commands of the README: `make play` and `make test`. Each installs the Debian
# packages it is missing (the window's SDL2, OpenGL ES / EGL, Mesa's software driver, the
# font, OpenAL for the sound, and Xvfb for the window's test too), configures, builds, then plays or tests.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD_DEPS := cmake ninja-build lld g++ make pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev libglm-dev nlohmann-json3-dev \
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libstb-dev fonts-dejavu-core xvfb xauth xdotool libopenal-dev
SKYWARD := build/$(PRESET)/skyward
# Only `make fuzz` needs these.
FUZZ_DEPS := clang-14 libfuzzer-14-dev libclang-rt-14-dev
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_scene fuzz_store fuzz_input_script fuzz_profile fuzz_font

.PHONY: deps fuzz-deps configure game build test check-generated test-threads play screenshots bench check-content fuzz format clean web-deps web web-serve web-test web-build-deps web-size

deps:
	@missing=""; for p in $(BUILD_DEPS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq $$missing; \
	fi

fuzz-deps:
	@$(MAKE) --no-print-directory deps BUILD_DEPS="$(BUILD_DEPS) $(FUZZ_DEPS)"

# The presets build with Ninja; a build folder an older checkout made with another
# generator is started afresh (CMake refuses to switch generators in place).
fresh = @cache=build/$(1)/CMakeCache.txt; \
	if [ -f $$cache ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $$cache; then \
	  echo "make: build/$(1) was made by another generator; starting it afresh"; rm -rf build/$(1); fi

configure: deps
	$(call fresh,$(PRESET))
	cmake --preset $(PRESET) >/dev/null

# The game alone (the program and the libraries it links), for `make play`.
game: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target skyward

# Everything: the game, the test programs and the benchmarks.
build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The tests that cross threads (the ad and consent clients' own threads, the analytics
# client, the store's background sync), under ThreadSanitizer. The store's tests link the
# engine alone, so they are in sky_engine_tests; the others in sky_tests.
test-threads: deps
	$(call fresh,tsan)
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target sky_tests sky_engine_tests
	build/tsan/sky_engine_tests --gtest_filter='KeyValueStore*:StoreSharing*:StoreLock*' --gtest_brief=1
	build/tsan/sky_tests --gtest_filter='Ads*:SimulatedMediation*:SimulatedAnalytics*:GameAnalytics*:SimulatedAdNetwork*:AdmobManager*:AdTriggers*:SimulatedConsent*:ConsentFlow*' --gtest_brief=1

# Opens the game's window where there is a display; where there is none, flies the
# headless demo of the test scene instead. Either way it says which. It builds the game
# alone, not the tests.
play: game
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "make play: opening the game's window (Escape pauses; close the window to quit)"; \
	  $(SKYWARD); \
	else \
	  echo "make play: no display here, so this is the headless demo flight of flight_test (20 s of game time)"; \
	  $(SKYWARD) --headless --scene flight_test --seconds 20 --script content/scripts/demo_flight.txt; \
	fi

# The README's gallery, drawn offscreen on the software rasteriser: every screen a player
# meets, at 640x360 (tools/make_screenshots.sh says which and how).
SHOTS := docs/screenshots
screenshots: game
	@$(MAKE) --no-print-directory deps BUILD_DEPS="imagemagick"
	tools/make_screenshots.sh $(SKYWARD) $(SHOTS)

bench: build
	build/$(PRESET)/sky_bench

# Runs each libFuzzer target for FUZZ_SECONDS, starting from the seed corpus in fuzz/corpus;
# what a run finds is kept in build/fuzz/corpus, crashes in build/fuzz/findings.
fuzz: fuzz-deps
	$(call fresh,fuzz)
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@mkdir -p build/fuzz/findings
	@for t in $(FUZZ_TARGETS); do \
	  name=$${t#fuzz_}; mkdir -p build/fuzz/corpus/$$name; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  build/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
	    -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$$name- \
	    build/fuzz/corpus/$$name fuzz/corpus/$$name 2>build/fuzz/$$name.log \
	    || { tail -40 build/fuzz/$$name.log; exit 1; }; \
	  grep -E "^stat::number_of_executed_units|^stat::new_units_added" build/fuzz/$$name.log | tr '\n' ' '; echo; \
	done

# Re-runs every generator in tools/ in a scratch copy of the tree and fails, listing the
# files, where what it makes differs from what is committed (or between two runs).
check-generated: deps
	python3 tools/check_generated.py

check-content: game
	$(SKYWARD) --check-content

# The page for a phone's browser (build/web), built with Debian's emscripten from the same
# sources; served on 127.0.0.1; tested in Debian's Chromium, headless, through playwright-core
# (from npm; it never downloads a browser). None of this is part of `make test`.
WEB_BUILD_DEPS := emscripten node-acorn nodejs fonttools libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core
WEB_TEST_DEPS := chromium chromium-driver
WEB_CMAKE := build/web-cmake
WEB_PORT ?= 8080
export NODE_PATH := /usr/share/nodejs

web-build-deps:
	@missing=""; for p in $(WEB_BUILD_DEPS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq $$missing; \
	fi

web-deps: web-build-deps
	@missing=""; for p in $(WEB_TEST_DEPS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq $$missing; \
	fi
	@command -v npm >/dev/null || { \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq npm; }
	@[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

web: web-build-deps
	emcmake cmake -S . -B $(WEB_CMAKE) -DCMAKE_BUILD_TYPE=MinSizeRel -DSKY_WEB_PAGE_DIR=$(CURDIR)/build/web >/dev/null
	cmake --build $(WEB_CMAKE) -j $(JOBS) --target skyward_web -- --no-print-directory

web-serve: web
	node web/serve.mjs build/web $(WEB_PORT)

web-test: web web-deps
	node tests/web/page_test.mjs build/web

# The page's size on the wire (gzip), file by file.
web-size: web
	node web/page_size.mjs build/web

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build
