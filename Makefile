# Two set-up commands: `make demo` and `make test`. Everything else is a helper of those.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SAN_BUILD ?= build-sanitize

.PHONY: all deps configure build build-sanitize demo test check format-check tidy format clean

all: build

# A fresh machine may lack the test tools; install them from Debian when we can.
deps:
	@sh tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLBOX_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)

demo: build
	sh examples/demo.sh $(BUILD)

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

clean:
	rm -rf $(BUILD) $(SAN_BUILD) demo
