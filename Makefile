# The two commands of the README: `make run` starts the agent, `make test` passes the tests.
# Both install the dependencies first (scripts/install-deps, idempotent).

BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
PREFIX ?= /usr/local
# Parallel build and test jobs: CMAKE_BUILD_PARALLEL_LEVEL of the environment when it is set,
# else one per core.
JOBS ?= $(or $(CMAKE_BUILD_PARALLEL_LEVEL),$(shell nproc))
CMAKE_FLAGS ?=

.PHONY: all deps configure build test unit-test asan-test run install deb format clean

all: build

deps:
	scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test of the normal build, then the unit tests again under ASan and UBSan.
test: deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) asan-test

unit-test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L unit

asan-test:
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DVANTREE_SANITIZE=ON -DVANTREE_BUILD_BENCH=OFF \
		-DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS) -L unit

# The demo: the reference request server and the headless agent on a generated home
# ($(BUILD_DIR)/demo-home, or VANTREE_DEMO_HOME), the web page on 127.0.0.1:$(DEMO_PORT).
# Ctrl-C stops both. Only what the demo runs is built: the agent, its preview worker and the
# module the worker loads.
DEMO_PORT ?= 8765
RUN_TARGETS = vantree vantree-preview vantree_documents

run: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)
	tools/demo/run-demo.sh $(BUILD_DIR) $(DEMO_PORT)

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package $(BUILD_DIR)/vantree_VERSION_ARCH.deb: what the install rules of the
# finished build install under /usr, packed by debhelper (packaging/make-deb).
deb: build
	packaging/make-deb $(BUILD_DIR)

format: configure
	cmake --build $(BUILD_DIR) --target format

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
