# Thin front end over CMake.
BUILD ?= build

.PHONY: all build test test-asan fuzz-smoke clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPLUMBLINE_SANITIZE=ON -DPLUMBLINE_STATIC=OFF
	cmake --build build-asan -j
	ctest --test-dir build-asan --output-on-failure -j 4

# Each fuzz harness for 60 seconds (clang only); see fuzz/README.md.
fuzz-smoke:
	tools/fuzz-smoke

clean:
	rm -rf $(BUILD)
