# Two set-up commands: `make demo` and `make test`, and `make bench` for the benchmark.
# Everything else is a helper of those.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
SAN_BUILD ?= build-sanitize
BENCH_BUILD ?= build-bench
# The boards take a few GiB; they are kept for the next run.
BENCH_WORK ?= $(BENCH_BUILD)/boards
BENCH_ARGS ?=

.PHONY: all deps build build-sanitize demo test bench clean

all: build

# A fresh machine may lack the test tools; install them from Debian when we can.
deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLBOX_SANITIZE=ON >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)

demo: build
	sh examples/demo.sh $(BUILD)

test: build build-sanitize
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Not part of `test`: it takes minutes and proves speed, which tests never do.
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target qbbench
	$(BENCH_BUILD)/bench/qbbench --work $(BENCH_WORK) $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) demo
