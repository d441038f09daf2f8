# The two everyday commands:
#   make run   build the program and start it
#   make test  build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
# Both first check what they need (scripts/need) and install it as root.
# For packagers: make (builds), make check, make install (PREFIX, DESTDIR),
# make dist.  For developers: make lint, make format, make fuzz, make bench,
# make package, make windows.  make help lists them all.

SHELL := /bin/bash
# The sub-builds' jobs: JOBS when set, else the caller's -jN (make -j4, or
# MAKEFLAGS), else one a processor; read when a recipe runs, as make only
# then shows -j in MAKEFLAGS.
CALLER_JOBS = $(patsubst -j%,%,$(filter -j%,$(MAKEFLAGS)))
JOBS ?= $(or $(CALLER_JOBS),$(shell nproc 2>/dev/null || echo 2))
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
VERSION := $(shell grep -m1 -o 'railblocks VERSION [0-9][0-9.]*' CMakeLists.txt | cut -d' ' -f3)
# The compiler is the one the machine has: CXX when set, else g++, else clang++.
ifeq ($(origin CXX),default)
CXX := $(shell if command -v g++ >/dev/null 2>&1; then echo g++; elif command -v clang++ >/dev/null 2>&1; then echo clang++; else echo g++; fi)
endif
export CXX
# The sources, found without git so that a release tarball lints too.
SOURCES = $(shell find src tests fuzz -name '*.cpp' -o -name '*.h' | sort)
PROGRAM_SOURCES = $(shell find src -name '*.cpp' -not -path 'src/platform/windows/*' | sort)

.PHONY: all help run test check install dist lint format fuzz tsan bench mutate package windows clean

# Each target's line for `make help`: a comment of the form "## target: what it does".
## all: build build/release/railblocks (the default)
## run: build the program and start it
## test: build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
## check: the same as test
## install: install into $(DESTDIR)$(PREFIX) (bin, manual page, documents)
## dist: a source tarball of the committed tree in build/
## lint: clang-format, the layers and clang-tidy; prints only what it finds
## format: format the sources with clang-format
## fuzz: the fuzz targets, FUZZ_SECONDS each
## tsan: the helper threads under ThreadSanitizer
## bench: the performance figures of the README
## mutate: plant N faults at random and count those the tests catch
## package: a Debian package and a tarball of the release build
## windows: the MinGW build, its tests under Wine, and a .zip
## clean: remove build/
help:
	@sed -n 's/^## \([a-z]*\): \(.*\)/  make \1\t\2/p' $(firstword $(MAKEFILE_LIST)) | expand -t 16

all:
	@scripts/need build
	@cmake --preset release -DCMAKE_CXX_COMPILER=$(CXX) >/dev/null
	@cmake --build --preset release --target railblocks -j $(JOBS) >/dev/null
	@echo "built build/release/railblocks"

run: all
	@./build/release/railblocks

test:
	@scripts/need test
	cmake --preset sanitize -DCMAKE_CXX_COMPILER=$(CXX)
	cmake --build --preset sanitize -j $(JOBS)
	@status=0; ctest --preset sanitize -j $(JOBS) || status=$$?; scripts/skipped build/sanitize; exit $$status

check: test

# Installs into $(DESTDIR)$(PREFIX): bin/railblocks, its manual page and its documents.
install: all
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# A source tarball of the committed tree, from which make run and make test work.
dist:
	@scripts/need dist
	@mkdir -p build
	git archive --format=tar.gz --prefix=railblocks-$(VERSION)/ -o build/railblocks-$(VERSION).tar.gz HEAD
	@echo "build/railblocks-$(VERSION).tar.gz"

# Prints only what it finds; fails when it finds anything.
lint:
	@scripts/need lint
	@cmake --preset sanitize -DCMAKE_CXX_COMPILER=$(CXX) >/dev/null
	@clang-format --dry-run --Werror $(SOURCES)
	@python3 scripts/layers -q
	@set -o pipefail; clang-tidy -p build/sanitize --quiet --extra-arg=-Wno-unknown-warning-option $(PROGRAM_SOURCES) 2>&1 \
		| { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$$' || true; }

format:
	@scripts/need format
	@clang-format -i $(SOURCES)

# The data file's reader (its parallel paths too, whose thresholds the fuzz
# build lowers), then import's CSV and JSON readers, then the web server's
# requests, FUZZ_SECONDS each.
fuzz:
	@scripts/need fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_datafile fuzz_import fuzz_web -j $(JOBS)
	mkdir -p build/fuzz/corpus build/fuzz/import-corpus build/fuzz/web-corpus
	./build/fuzz/fuzz_datafile -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 build/fuzz/corpus fuzz/corpus
	./build/fuzz/fuzz_import -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 build/fuzz/import-corpus fuzz/import-corpus
	./build/fuzz/fuzz_web -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 build/fuzz/web-corpus fuzz/web-corpus

# The helper threads under ThreadSanitizer: the load's, the formatting's and the JSON import's tests, and those of memory running out.
tsan:
	@scripts/need tsan
	cmake --preset tsan -DCMAKE_CXX_COMPILER=$(CXX) >/dev/null
	cmake --build --preset tsan --target unit_tests alloc_tests -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/unit_tests --gtest_filter='LoadBlocks.*:ParallelLoad.*:ScanUsualLine.*:FormatPieces.*:WorkPieces.*:Roles.*:CheckTest.*:Export.*:Import.ALarge*:JsonPieces.*'
	TSAN_OPTIONS=halt_on_error=1 ./build/tsan/tests/alloc_tests

bench: all
	@scripts/need bench
	python3 bench/load_save.py build/release/railblocks
	python3 bench/editor.py build/release/railblocks
	python3 bench/book.py build/release/railblocks
	python3 bench/scale.py build/release/railblocks
	python3 bench/serve.py build/release/railblocks

# Faults planted at random in src/ and the share the suite catches (not in
# CI: it builds and runs the suite once a fault).  N faults, SEED to repeat.
N ?= 100
mutate:
	@scripts/need mutate
	python3 scripts/mutate $(N)

# A Debian package and a tarball of the release build, in build/release.
package: all
	@scripts/need package
	cd build/release && cpack

# The Windows build, cross-built with MinGW-w64, and its tests under Wine:
# the unit tests built for Windows, the session tests of this machine run
# against railblocks.exe, and a .zip of the program.
windows:
	@scripts/need windows
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)
	cmake --preset sanitize -DCMAKE_CXX_COMPILER=$(CXX) >/dev/null
	cmake --build --preset sanitize --target program_tests railblocks -j $(JOBS)
	tests/windows/run build/windows build/sanitize/tests/program_tests build/sanitize/railblocks
	cd build/windows && cpack -G ZIP

clean:
	rm -rf build
