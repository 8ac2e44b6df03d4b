# make        build into build/
# make test   build and run every test, then again under AddressSanitizer and UBSan, the
#             line, kernel and end-to-end tests under ThreadSanitizer, build everything with
#             Clang and run its fast suites, the Windows build's tests under wine, and every
#             fuzz target for a few seconds
# make windows  cross-build for Windows with mingw-w64 into build-windows/
# make fuzz   every fuzz target for FUZZ_SECONDS seconds
# make door   build the door alone into build/
# make demo   run the door in a local session on the sample board
# make install  install the door, its man page and the kit for other doors under PREFIX,
#               staged under DESTDIR when it is set

JOBS ?= 4
BUILD_TYPE ?= RelWithDebInfo

FUZZ_SECONDS ?= 60

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build door build-sanitize build-tsan build-fuzz build-clang windows test test-tsan fuzz bench demo install clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

# Everything: the door, the kit, every test, benchmark and example door.
build: configure
	cmake --build build -j $(JOBS)

# The door alone, as the demo runs it: no test is built.
door: configure
	cmake --build build -j $(JOBS) --target vok_door

build-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDOOR_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)

# What runs beside the door's thread (the line's sender) and the tests that drive it.
build-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DDOOR_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target posix_tests posix_probe kit_tests e2e_tests e2e_windows_tests vok_door

build-fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOOR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS)

# Every build type builds with GCC and with Clang: this one checks the second compiler
# whenever anything lands.
build-clang: deps
	cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-clang -j $(JOBS)

# vok_door.exe, the kit, the simulated platform and their tests for Windows, warnings as
# errors; the tests run under wine (cmake/mingw-w64.cmake). For sysops it leaves
# build-windows/vok_door-windows.zip: the door, its manual as text and the Windows recipes.
windows: deps
	@./scripts/install-deps windows
	./scripts/fetch-sources build-windows/sources libvterm
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build-windows -j $(JOBS)
	./scripts/windows-zip build-windows

test: build build-sanitize build-fuzz build-clang windows
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)
	$(MAKE) test-tsan
	ctest --test-dir build-clang --output-on-failure -j $(JOBS) -L fast
	ctest --test-dir build-windows --output-on-failure -j $(JOBS)
	./scripts/run-fuzz 3 20000

# The line, kernel and end-to-end tests under ThreadSanitizer.
test-tsan: build-tsan
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '^(posix_line|kernel|e2e_)'


fuzz: build-fuzz
	./scripts/run-fuzz $(FUZZ_SECONDS)

# The door's speed, CPU and memory beside their anchors; never part of the test run.
bench: build
	@./scripts/install-deps bench
	./bench/bench.py build

# A local session on the sample board, on this terminal, with the sysop's shell allowed.
# Any exit code is the door's answer, not a failure of make.
demo: door
	@./scripts/demo examples/bbs build/app/vok_door

# What is installed, and no more: the door and the two libraries a door links.
install: configure
	cmake --build build -j $(JOBS) --target vok_door doorkit doorkit_sim
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-clang build-bench build-windows
