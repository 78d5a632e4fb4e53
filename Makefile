# Thin front end over CMake. On a fresh Debian 12 or 13 machine,
# `make run` and `make test` first install what is missing (tools/install-deps).
BUILD ?= build
BUILD_ARM64 ?= build-arm64
BUILD_CROSS ?= build-$(ARCH)
RELEASE ?= out/release
# Build jobs, and tests CTest runs at a time: the machine's processors unless
# given, as in `make JOBS=2`.
JOBS ?= $(shell nproc)
# A tree whose configuring left the tests out (RE2 or GoogleTest missing)
# fails the test targets rather than passing with nothing run.
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)
# Compiler warnings as errors in the native build when ON, as CI builds it:
# `make WERROR=ON test`.
WERROR ?= OFF

# The package groups tools/install-deps installs before configuring: what the
# build needs, and for `make test` what the tests need too (a per-target
# value, so it holds for `build` when `test` asks for it).
DEPS = build
test: DEPS = build test

.PHONY: all build run test check test-cross test-arm64 test-asan release fuzz-smoke clean

all: build

build:
	tools/install-deps $(DEPS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPLUMBLINE_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# The command on the repository's own planning documents in .brindle/.
run: build
	$(BUILD)/plumbline

test: build
	$(CTEST) --test-dir $(BUILD)

# The quick tiers only: the units' tests and the built command as a black
# box (CTest labels unit and cli; tests/CMakeLists.txt names the tiers).
check: DEPS = build test
check: build
	$(CTEST) --test-dir $(BUILD) -L '^(unit|cli)$$'

# The release build and the whole suite cross-built for the Debian
# architecture ARCH (arm64, armhf, i386, ppc64el, riscv64, s390x) in a tree of
# its own, build-ARCH: tools/cross-setup installs what is missing and picks
# the toolchain file (cmake/TRIPLET.cmake); every program runs under
# qemu-user, or natively where this machine runs it (i386 on amd64).
# doc/architectures.md tells more.
test-cross:
	@test -n "$(ARCH)" || { echo "make test-cross ARCH=...: arm64, armhf, i386, ppc64el, riscv64 or s390x" >&2; exit 2; }
	options=$$(tools/cross-setup $(ARCH)) && tools/install-deps build test $(ARCH) && \
	  cmake -S . -B $(BUILD_CROSS) -DCMAKE_BUILD_TYPE=Release $$options
	cmake --build $(BUILD_CROSS) -j $(JOBS)
	$(CTEST) --test-dir $(BUILD_CROSS)

test-arm64:
	$(MAKE) test-cross ARCH=arm64 BUILD_CROSS=$(BUILD_ARM64)

# The release, into $(RELEASE): the .deb and tarball of amd64 (built
# natively) and of arm64 (through the cross toolchain file), and one
# SHA256SUMS of all four (tools/release); then that list is copied to
# dist/SHA256SUMS, which is committed, and which the CI action checks the
# tarball it downloads against. `make release ARCHES="i386 s390x"` makes
# those architectures' packages instead, into $(RELEASE) alone.
RELEASE_ARCHES = amd64 arm64
ARCHES ?= $(RELEASE_ARCHES)
release:
	tools/install-deps build release
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) tools/release $(RELEASE) $(ARCHES)
	if [ "$(ARCHES)" = "$(RELEASE_ARCHES)" ]; then mkdir -p dist && cp $(RELEASE)/SHA256SUMS dist/SHA256SUMS; fi

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	tools/install-deps build test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPLUMBLINE_SANITIZE=ON -DPLUMBLINE_STATIC=OFF
	cmake --build build-asan -j $(JOBS)
	$(CTEST) --test-dir build-asan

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
	rm -rf build-armhf build-i386 build-ppc64el build-riscv64 build-s390x build-sysroot
	git ls-files --error-unmatch dist/SHA256SUMS >/dev/null 2>&1 || \
	  { rm -f dist/SHA256SUMS; rmdir dist 2>/dev/null || true; }
	find tests tools -name __pycache__ -type d -prune -exec rm -rf {} +
