# Thin front end over CMake.
BUILD ?= build

.PHONY: all build test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4

clean:
	rm -rf $(BUILD)
