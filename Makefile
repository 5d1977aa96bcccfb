# Ostrel: top-level commands. Each one installs what it needs first.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: run test bench fuzz setup clean

setup:
	@bash scripts/setup

# The game: optimised build, the data file packed beside the runner, then the
# game (it goes to full screen by itself; F6 toggles a window).
run: setup
	cmake -S . -B build/run $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF
	cmake --build build/run -j $(JOBS)
	build/run/bin/ostrel


# Test build: AddressSanitizer + UndefinedBehaviorSanitizer, warnings as errors,
# the layer order and the include cycles of the engine, the layer diagram and
# the test labels the READMEs show, every test through CTest.
test: setup
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_TESTS=ON -DOSTREL_WERROR=ON
	cmake --build build/test -j $(JOBS)
	bash scripts/layers
	bash scripts/layers --check-readme
	bash scripts/check-labels build/test
	python3 scripts/cycles engine --limit
	bash scripts/check-unity build/test $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

# Benchmarks: optimised build, every program under bench/.
bench: setup
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=ON -DOSTREL_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b; done

# Fuzzing: the libFuzzer targets under tests/fuzz, built with clang (sanitizers on)
# and linked statically, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 20
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON -DOSTREL_TESTS=ON -DOSTREL_SHARED=OFF
	cmake --build build/fuzz -j $(JOBS) --target $(notdir $(basename $(wildcard tests/fuzz/fuzz_*.cpp)))
	@for f in $(notdir $(basename $(wildcard tests/fuzz/fuzz_*.cpp))); do echo "== $$f"; build/fuzz/tests/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 || exit 1; done

clean:
	rm -rf build
