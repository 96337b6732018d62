# make run   — install what is missing, configure, build, run the game
# make test  — the same, then the format check, the whole test suite in the normal, the
#              sanitizer and the Release build, the Debian packages (built with their tests,
#              checked by lintian and installed into a scratch root), and the fuzz targets
#              (the window tests start their own Xvfb through xvfb-run when there is no display)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
PACKAGE_BUILD ?= build-package

.PHONY: all deps build build-asan run install uninstall package test format-check test-normal \
	test-asan test-release test-package test-fuzz test-render bench bench-render format tidy clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DBRAWLER_SANITIZE=ON -DBRAWLER_BENCH=OFF

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The local promotion server on the sample content, beside the game for this run, on the address
# the packaged document names (127.0.0.1:8765); stopped when the game ends, also when it fails.
# `make run PROMO=0` runs the game alone (the configuration loader's fallbacks then show).
PROMO ?= 1
PROMO_PORT ?= 8765
run: build
ifeq ($(PROMO),0)
	$(BUILD)/brawler $(ARGS)
else
	@$(BUILD)/tools/promo-server --root $(BUILD)/assets/server --port $(PROMO_PORT) & server=$$!; \
	trap 'kill $$server 2>/dev/null; wait $$server 2>/dev/null' EXIT INT TERM; \
	$(BUILD)/brawler $(ARGS)
endif

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Without a display even where there is one: the window tests then run on an Xvfb of their own,
# with the leak checker told about the GL and X libraries' allocations.
test-asan: build-asan
	cd $(ASAN_BUILD) && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets in a clang build of their own, a few seconds each on the seed corpus.
test-fuzz: deps
	test -f build-fuzz/CMakeCache.txt || CXX=clang++ cmake -S . -B build-fuzz \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAWLER_FUZZ=ON -DBRAWLER_TESTS=OFF -DBRAWLER_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/run-fuzz build-fuzz 5

# The optimiser's own warnings (-O3: restrict, overflow, uninitialised) only show in Release: the
# build a user gets from a plain `cmake -DCMAKE_BUILD_TYPE=Release`, tests and benches included,
# and its tests run.
test-release: deps
	test -f $(RELEASE_BUILD)/CMakeCache.txt || cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian packages brawler and brawler-tools (cmake/package.cmake), built as Debian builds:
# its build flags (hardening, fortify, relro, bind now), the games layout under /usr. Lands in
# $(PACKAGE_BUILD)/brawler_*.deb, brawler-tools_*.deb and their -dbgsym .ddeb files.
DPKG_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
$(PACKAGE_BUILD)/CMakeCache.txt:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAWLER_BENCH=OFF \
	  -DBRAWLER_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DBRAWLER_INSTALL_GAMEDIR=games \
	  -DBRAWLER_INSTALL_DATADIR=share/games/brawler \
	  "-DCMAKE_CXX_FLAGS=$$($(DPKG_FLAGS) CXXFLAGS) $$($(DPKG_FLAGS) CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DPKG_FLAGS) LDFLAGS)"

package: deps $(PACKAGE_BUILD)/CMakeCache.txt
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB -D CPACK_THREADS=$(JOBS)

# Lintian on both packages and the packages installed into a scratch root
# (tests/install/package_test.sh). The suite itself runs in the normal, sanitizer and Release
# builds; compiling it a fourth time here would only add CI time.
test-package: package
	tests/install/package_test.sh $(PACKAGE_BUILD)

# Cheap, so first: every tracked C++ file as clang-format would write it (`make format` fixes).
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

test: format-check test-normal test-asan test-release test-package test-fuzz

# The game, its tools, data, menu entry, icons, metadata and man pages under PREFIX (default
# /usr/local); `make uninstall` takes out what that install put in place.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

uninstall:
	cmake --build $(BUILD) --target uninstall

# Only the window, renderer and screenshot tests, on a private Xvfb (Mesa's software renderer).
XVFB_RUN = timeout 600 xvfb-run -a -s "-screen 0 1920x1080x24"
test-render: build
	cd $(BUILD) && $(XVFB_RUN) ctest --output-on-failure -L render

bench: build
	$(BUILD)/bench/brawler_bench

# The renderer's frame time needs a display; this one is private and software-rendered.
bench-render: build
	$(XVFB_RUN) $(BUILD)/bench/brawler_bench --benchmark_filter=Render

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# clang-tidy with the checks of .clang-tidy (bugprone, a few performance checks) over every file
# the normal build compiles; any finding fails. Not part of `make test`: about 26 CPU minutes,
# some 13 minutes on two cores, as long as a whole build.
tidy: build
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD) build-fuzz
