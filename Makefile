# make        build into build/
# make test   build and run every test, then again under AddressSanitizer and UBSan, build
#             everything with Clang and run its fast suites, and every fuzz target for a few
#             seconds
# make fuzz   every fuzz target for FUZZ_SECONDS seconds
# make demo   run the door in a local session on the sample board
# make install  install the door, its man page and the kit for other doors under PREFIX,
#               staged under DESTDIR when it is set

JOBS ?= 4
BUILD_TYPE ?= RelWithDebInfo

FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build build-sanitize build-fuzz build-clang test fuzz bench demo install clean

all: build

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

build-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDOOR_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)

build-fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOOR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS)

# Every build type builds with GCC and with Clang: this one checks the second compiler
# whenever anything lands.
build-clang: deps
	cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-clang -j $(JOBS)

test: build build-sanitize build-fuzz build-clang
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS) -L fast
	./scripts/run-fuzz 3 20000

fuzz: build-fuzz
	./scripts/run-fuzz $(FUZZ_SECONDS)

# The door's speed, CPU and memory beside their anchors; never part of the test run.
bench: build
	@./scripts/install-deps bench
	./bench/bench.py build

# A local session on the sample board, on this terminal, with the sysop's shell allowed.
# Any exit code is the door's answer, not a failure of make.
demo: build
	@./scripts/demo examples/bbs build/app/vok_door

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

clean:
	rm -rf build build-sanitize build-fuzz build-clang build-bench
