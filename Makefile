# Thin front end over CMake. On a fresh Debian 12 or 13 machine,
# `make run` and `make test` first install what is missing (tools/install-deps).
BUILD ?= build
BUILD_ARM64 ?= build-arm64
RELEASE ?= out/release
# Build jobs: the machine's processors unless given, as in `make JOBS=2`.
JOBS ?= $(shell nproc)

# The package groups tools/install-deps installs before configuring: what the
# build needs, and for `make test` what the tests need too (a per-target
# value, so it holds for `build` when `test` asks for it).
DEPS = build
test: DEPS = build test

.PHONY: all build run test check test-arm64 test-asan release fuzz-smoke clean

all: build

build:
	tools/install-deps $(DEPS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The command on the repository's own planning documents in .brindle/.
run: build
	$(BUILD)/plumbline

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4

# The quick tiers only: the units' tests and the built command as a black
# box (CTest labels unit and cli; tests/CMakeLists.txt names the tiers).
check: DEPS = build test
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4 -L '^(unit|cli)$$'

# The release build and the whole suite cross-built for 64-bit Arm
# (cmake/aarch64-linux-gnu.cmake) in a tree of their own, every program run
# under qemu-user.
test-arm64:
	tools/install-deps build test arm64
	cmake -S . -B $(BUILD_ARM64) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
	cmake --build $(BUILD_ARM64) -j $(JOBS)
	ctest --test-dir $(BUILD_ARM64) --output-on-failure -j 4

# The release, into $(RELEASE): the .deb and tarball of amd64 (built
# natively) and of arm64 (through the cross toolchain file), and one
# SHA256SUMS of all four (tools/release); then that list is copied to
# dist/SHA256SUMS, which is committed, and which the CI action checks the
# tarball it downloads against.
release:
	tools/install-deps build release arm64
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tools/release $(RELEASE) amd64 arm64
	mkdir -p dist
	cp $(RELEASE)/SHA256SUMS dist/SHA256SUMS

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPLUMBLINE_SANITIZE=ON -DPLUMBLINE_STATIC=OFF
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j 4

# Each fuzz harness for 60 seconds (clang only); see fuzz/README.md.
fuzz-smoke:
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tools/fuzz-smoke

# Every tree and output that the targets above and the scripts in tools/
# make in the checkout: the build trees, the release, the hook's build and
# the tests' Python caches; dist/SHA256SUMS only while git does not track it
# (a release commits it).
clean:
	rm -rf $(BUILD) $(BUILD_ARM64) build-asan build-fuzz build-bench build-release \
	  build-hook $(RELEASE) out
	git ls-files --error-unmatch dist/SHA256SUMS >/dev/null 2>&1 || \
	  { rm -f dist/SHA256SUMS; rmdir dist 2>/dev/null || true; }
	find tests tools -name __pycache__ -type d -prune -exec rm -rf {} +
