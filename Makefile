# The two everyday commands:
#   make run   build the program and start it
#   make test  build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
# and, for developers: make lint, make format, make fuzz, make bench,
# make package, make windows.

SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
# The sources, found without git so that a release tarball lints too.
SOURCES = $(shell find src tests fuzz -name '*.cpp' -o -name '*.h' | sort)
PROGRAM_SOURCES = $(shell find src -name '*.cpp' -not -path 'src/platform/windows/*' | sort)

.PHONY: run test lint format fuzz bench package windows clean

run:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target railblocks -j $(JOBS) >/dev/null
	@./build/release/railblocks

test:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Prints only what it finds; fails when it finds anything.
lint:
	@cmake --preset sanitize >/dev/null
	@clang-format --dry-run --Werror $(SOURCES)
	@set -o pipefail; clang-tidy -p build/sanitize --quiet --extra-arg=-Wno-unknown-warning-option $(PROGRAM_SOURCES) 2>&1 \
		| { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$$' || true; }

format:
	@clang-format -i $(SOURCES)

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_datafile -j $(JOBS)
	mkdir -p build/fuzz/corpus
	./build/fuzz/fuzz_datafile -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 build/fuzz/corpus fuzz/corpus

bench:
	cmake --preset release >/dev/null
	cmake --build --preset release --target railblocks -j $(JOBS) >/dev/null
	python3 bench/load_save.py build/release/railblocks

# A Debian package and a tarball of the release build, in build/release.
package:
	cmake --preset release >/dev/null
	cmake --build --preset release --target railblocks -j $(JOBS)
	cd build/release && cpack

# The Windows build, cross-built with MinGW-w64, and its tests under Wine:
# the unit tests built for Windows, the session tests of this machine run
# against railblocks.exe, and a .zip of the program.
windows:
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize --target session_tests railblocks -j $(JOBS)
	tests/windows/run build/windows build/sanitize/tests/session_tests build/sanitize/railblocks
	cd build/windows && cpack -G ZIP

clean:
	rm -rf build
