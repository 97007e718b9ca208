# Two set-up commands: `make demo` and `make test`. Everything else is a helper of those,
# except `make install` and `make package`, which need only CMake and a C++ compiler,
# `make fuzz`, which runs the fuzz targets with clang++ (fuzz/README.md), `make
# bench`, the benchmark (bench/README.md), and `make powercut`, the power cut test's
# fuller sweep.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SAN_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
RELEASE_BUILD ?= build-release
BENCH_BUILD ?= build-bench
# The boards take a few GiB; they are kept for the next run.
BENCH_WORK ?= $(BENCH_BUILD)/boards
BENCH_ARGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build build-sanitize build-release build-fuzz demo test fuzz \
  check format-check tidy format bench powercut install package clean

all: build

# A fresh machine may lack the test tools; install them from Debian when we can.
deps:
	@sh tools/install-deps.sh

# The development builds make every warning an error.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
	  -DQUILLBOX_WERROR=ON >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLBOX_SANITIZE=ON \
	  -DBUILD_TESTING=ON -DQUILLBOX_WERROR=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)

# The libFuzzer targets of fuzz/, with clang++ and both sanitizers.
build-fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLBOX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# make fuzz [FUZZ_SECONDS=60] [FUZZ_RUNS=N]: each target for that long, or for N
# inputs; see fuzz/README.md.
fuzz: build-fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) sh fuzz/run.sh $(FUZZ_BUILD)

# The programs alone, for installing and packaging: no tests, CMake's default generator.
build-release:
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The demo builds only what it runs (the target demo-programs: the programs and the
# sample board's maker) in the release tree of `make install`, so that it needs no more
# than installing does: CMake and a C++ compiler, not the tools of the tests.
demo:
	@sh tools/install-deps.sh programs
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target demo-programs
	sh examples/demo.sh $(RELEASE_BUILD)

test: check build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The gates: every tracked C++ file as clang-format lays it out, and clang-tidy's findings
# (.clang-tidy) on every source file, $(JOBS) at a time, quiet unless one fails.
CXX_FILES = git ls-files '*.cpp' '*.h' '*.inc'
CXX_SOURCES = git ls-files '*.cpp'

check: format-check tidy

format-check: deps
	@echo "clang-format: checking"
	@files=$$($(CXX_FILES)) && echo "$$files" | xargs clang-format --dry-run --Werror

tidy: configure
	@echo "clang-tidy: checking with $(JOBS) jobs"
	@files=$$($(CXX_SOURCES)) && echo "$$files" | xargs -P $(JOBS) -n 1 sh -c \
	  'out=$$(clang-tidy -p "$$0" --quiet "$$1" 2>&1) || { printf "%s\n" "$$out"; exit 1; }' \
	  $(BUILD)

format: deps
	@files=$$($(CXX_FILES)) && echo "$$files" | xargs clang-format -i

# make install [PREFIX=/usr/local] [DESTDIR=/staging]
install: build-release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)"

# The Debian package quillbox_VERSION_ARCH.deb, in the release build directory.
package: build-release
	@command -v nasm >/dev/null 2>&1 || { echo "make package needs nasm: the package holds QBREQ.COM" >&2; exit 1; }
	cd $(RELEASE_BUILD) && cpack -G DEB
	@ls $(RELEASE_BUILD)/quillbox_*.deb

# The power cut test of `make test` with its cuts tried under many more choices of what
# reached the disk (tests/safety/powercut.h).
POWERCUT_SEEDS ?= 50
powercut: build
	cd $(BUILD) && QB_POWERCUT_SEEDS=$(POWERCUT_SEEDS) ./tests/safety/safety_powercut_tests

# Not part of `test`: it takes minutes and proves speed, which tests never do.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qbbench
	$(BENCH_BUILD)/bench/qbbench --work $(BENCH_WORK) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) demo
