# Front door for building, running and testing. Run tools/install-deps.sh first
# on a fresh machine (the README's commands do).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)

.PHONY: all build run test unit-tests asan-tests fuzz-tests package-tests clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./clipwren

test: unit-tests asan-tests fuzz-tests package-tests

unit-tests: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

asan-tests:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCLIPWREN_GUI=OFF -DCLIPWREN_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz-tests:
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Builds the Debian package, checks it and starts the unpacked program once.
package-tests: build
	sh tools/packaging/check.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
