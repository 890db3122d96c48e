# Set-up and test entry points. `make test` installs what is missing, builds and
# runs every test; `make test-sanitize` does the same under ASan and UBSan.
# `make format` formats every tracked source; `make check-format` checks them.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
BENCH_BUILD ?= build-bench
THREAD_BUILD ?= build-thread
# The fuzz targets are built in the sanitizer build (one instrumented build).
FUZZ_BUILD ?= $(SAN_BUILD)
# Seconds each fuzz target runs in fuzz-ci, and how many run at once.
FUZZ_SECONDS ?= 20
FUZZ_JOBS  ?= $(JOBS)
JOBS       ?= $(shell nproc)
# ON compiles each library and test program in batches of sources (much
# faster from cold); OFF one object per source, for quick rebuilds while
# editing one file.
UNITY      ?= ON
# ON builds the benchmarks in the release build too (CI does, so they keep
# building and bench-check can run them without a second build).
BENCH      ?= OFF
CMAKE_GEN  := -G Ninja
# The compiler cache holds the build configurations of a few clones
# (CMakeLists.txt sets its keys relative to the source root).
export CCACHE_MAXSIZE ?= 30G
# The sanitizer and fuzz build: clang, ASan and UBSan, fuzzing instrumentation.
SAN_CONFIG := CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DKORVU_SANITIZE=ON -DKORVU_BUILD_FUZZ=ON \
  -DKORVU_UNITY=$(UNITY)
# Tests that are slow and whose subject is not the heap (GL pictures, windows,
# the game's executable under X) run in the first sanitizer pass only.
SLOW_TESTS ?= GfxGLTest*:*PixelTest*:DeviceDialogWindowTest*:WindowLoopTest*:PlatformWindowTest*:GameRunTest*:GameEndToEndTest*:Game*PictureTest*:RaceCamerasRunTest*:AfterRaceRunTest*:ChampionshipRunTest*:PauseMenuRunTest*
SLOW_TESTS_RE := $(subst :,|,$(subst *,.*,$(SLOW_TESTS)))

.PHONY: all deps build data run test test-sanitize test-thread fuzz fuzz-ci bench bench-check format check-format clean

all: build

deps:
	@bash scripts/install-deps.sh

CONFIGURE := cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVU_BUILD_BENCH=$(BENCH) \
  -DKORVU_UNITY=$(UNITY)

# The game and its tests (and, with BENCH=ON, the benchmarks).
build: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# The demo data set the game starts on, made by the project's content maker;
# only the game, the content maker and the libraries they link are built.
data: deps
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target korvu04 demo_data

# Starts the game in a window on the demo data set; Escape or closing the
# window quits. Without a display the game says how to run it offscreen.
run: data
	cd $(BUILD)/demo && ../korvu04

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Unit tests under ASan and UBSan, in the clang build that also makes the fuzz
# targets.
test-sanitize: deps
	$(SAN_CONFIG)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  ctest --output-on-failure -j $(JOBS)
	# Once more over the program's own heap, whose free blocks and pool pieces
	# are poisoned. Leaks are the first pass's: the leak checker cannot see
	# pointers kept in the heap's own address range.
	# Programs run one process per case name their cases on the command
	# line, which the filter does not override: ctest leaves those out.
	cd $(SAN_BUILD) && KORVU_REAL_HEAP=1 ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  GTEST_FILTER='-$(SLOW_TESTS)' ctest --output-on-failure -j $(JOBS) -E '$(SLOW_TESTS_RE)'

# ThreadSanitizer over the tests that run threads: the foundation's heap and
# scratch pad, and the sound device opened on a worker (the audio libraries'
# own threads are left out, scripts/tsan.supp); the other tests run on one
# thread. Blocks stay in the program's own heap, whose header words other
# threads read and update atomically when they free the main thread's blocks.
# Only the libraries those tests link are built.
test-thread: deps
	cmake -S . -B $(THREAD_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DKORVU_THREAD_SANITIZE=ON -DKORVU_HEAP_CRT=OFF \
	  -DKORVU_UNITY=$(UNITY)
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target foundation_tests app_tests platform_tests tools_tests
	TSAN_OPTIONS=halt_on_error=1 $(THREAD_BUILD)/tests/foundation_tests
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  $(THREAD_BUILD)/tests/app_tests --gtest_filter='Snd*:AppSound*'
	# The collision hulls a track load builds ahead on several threads, and
	# the content maker's packing and making threads.
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  $(THREAD_BUILD)/tests/platform_tests --gtest_filter='PhysicsKitHull*'
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/scripts/tsan.supp" \
	  $(THREAD_BUILD)/tests/tools_tests --gtest_filter='ContentMakerTest.DataSetIsDeterministicAndLoads:ContentMakerTest.ArchiveIsTheSameWhateverIsPackedAhead'

# libFuzzer targets (clang, ASan and UBSan) and their seeds, made by the
# project's own writers, in the sanitizer build.
fuzz: deps
	$(SAN_CONFIG)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	rm -rf $(FUZZ_BUILD)/seeds && $(FUZZ_BUILD)/fuzz/fuzz_seeds $(FUZZ_BUILD)/seeds

# Every fuzz target for FUZZ_SECONDS from its seeds; any crash fails.
fuzz-ci: fuzz
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DKORVU_BUILD_TESTS=OFF -DKORVU_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target run_bench

# The speed regression guard: every benchmark in bench/goals.txt counted in
# instructions under callgrind (its timed loop alone), each figure's count
# divided by its reference's compared with the ratio recorded there; more
# than BENCH_FACTOR times the recorded ratio fails. Counts do not move with
# the processor or the machine's load; times are printed beside them only.
# Builds the benchmarks in $(BUILD), configured with them on.
BENCH_FACTOR ?= 1.5
bench-check: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DKORVU_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench_all
	python3 scripts/bench-check.py $(BUILD) bench/goals.txt --factor $(BENCH_FACTOR) --jobs $(JOBS)

format: deps
	git ls-files -z '*.h' '*.hpp' '*.cpp' '*.inl' | xargs -0 clang-format -i

check-format: deps
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(THREAD_BUILD)
