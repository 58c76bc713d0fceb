# Two commands on a fresh Debian machine:
#   make run    installs what is missing, builds, and starts the simulator
#   make test   installs what is missing, builds, and runs every test twice:
#               once as built for use, once under AddressSanitizer and
#               UndefinedBehaviorSanitizer
# Also: make build, make bench, make install (PREFIX=/usr/local), make format.

PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libpng-dev zlib1g-dev libsdl2-dev libncurses-dev console-setup-linux tmux
JOBS := $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# As root apt-get runs as it is; otherwise through sudo. The frontend setting
# goes through env, so it reaches apt-get whatever sudo keeps of the caller's
# environment.
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
APT := $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get

.PHONY: all deps build run test bench install format clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(APT) install -y -q $$missing || { $(APT) update -q && $(APT) install -y -q $$missing; }; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build build -j $(JOBS)

run: build
	@mkdir -p run
	cd run && ../build/flowsim

test: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFLOWSIM_SANITIZE=ON \
	      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLOWSIM_BENCH=ON -DFLOWSIM_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/flowsim_bench
	./build-bench/bench/flowsim_field_view_bench

install: build
	cmake --install build

format:
	find src tests bench -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	rm -rf build build-asan build-bench
