# Front door for building, running and testing. Run tools/install-deps.sh first
# on a fresh machine (the README's commands do).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)

.PHONY: all build run test unit-tests asan-tests fuzz-tests package-tests windows-tests clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./clipwren

test: unit-tests asan-tests fuzz-tests package-tests windows-tests

unit-tests: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole program and all its tests under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, the window offscreen. Stacks are unwound fully so that leaks
# through Qt's frames are attributed; the suppressions name only leaks inside Qt and the
# system's libraries.
ASAN_ENV = QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

asan-tests:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCLIPWREN_GUI=ON -DCLIPWREN_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-tests:
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Builds the Debian package, checks it and starts the unpacked program once.
package-tests: build
	sh tools/packaging/check.sh $(BUILD)

# The media library cross-built for Windows, converting under wine.
windows-tests:
	sh tests/windows/run.sh $(WINDOWS_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
