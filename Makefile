# The two everyday commands:
#   make run   build the program and start it
#   make test  build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
# and, for developers: make lint, make format, make fuzz, make bench.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: run test lint format fuzz bench clean

run:
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target railblocks -j $(JOBS) >/dev/null
	@./build/release/railblocks

test:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

lint:
	cmake --preset sanitize >/dev/null
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')
	clang-tidy -p build/sanitize --quiet $$(git ls-files 'src/*.cpp')

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_datafile -j $(JOBS)
	mkdir -p build/fuzz/corpus
	./build/fuzz/fuzz_datafile -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 build/fuzz/corpus fuzz/corpus

bench:
	cmake --preset release >/dev/null
	cmake --build --preset release --target railblocks -j $(JOBS) >/dev/null
	python3 bench/load_save.py build/release/railblocks

clean:
	rm -rf build
