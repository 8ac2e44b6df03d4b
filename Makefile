# make        build into build/
# make test   build and run every test, then again under AddressSanitizer and UBSan
# make demo   run the door in a local session on the sample board

JOBS ?= 4
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all deps build build-sanitize test demo clean

all: build

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

build-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDOOR_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)

test: build build-sanitize
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

demo: build
	@echo "The door cannot run a session yet: the program and the sample board come with the log search door."
	@exit 1

clean:
	rm -rf build build-sanitize
