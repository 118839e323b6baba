# The two commands of the README: `make play` and `make test`. Each installs the Debian
# packages it is missing, configures, builds, then plays or tests.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD_DEPS := cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libglm-dev nlohmann-json3-dev \
  libgles-dev libegl-dev libgl1-mesa-dri libstb-dev fonts-dejavu-core
SKYWARD := build/$(PRESET)/skyward

.PHONY: deps build test test-threads play bench check-content format clean

deps:
	@missing=""; for p in $(BUILD_DEPS); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) -- --no-print-directory

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The tests that cross threads (the ad mediation client's own thread, the analytics
# client), under ThreadSanitizer.
test-threads: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target sky_tests -- --no-print-directory
	build/tsan/sky_tests --gtest_filter='Ads*:SimulatedMediation*:SimulatedAnalytics*:GameAnalytics*' --gtest_brief=1

# Plays the demo flight. There is no window back end yet, so this is the headless
# flight of the test scene on either kind of machine.
play: build
	$(SKYWARD) --headless --scene flight_test --seconds 20 --script content/scripts/demo_flight.txt

bench: build
	build/$(PRESET)/sky_bench

check-content: build
	$(SKYWARD) --check-content

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build
