# Front door. Every target installs what it needs first (scripts/install-deps is idempotent).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test lint bench fuzz soak clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A development build pointed at the local notes service, which is started beside it.
run: deps
	scripts/run-dev

test: deps
	scripts/test

lint: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target marlix_assets
	BUILD_DIR=$(BUILD_DIR) scripts/lint

bench: build
	scripts/bench

fuzz: deps
	scripts/fuzz long

soak: build
	scripts/soak

clean:
	rm -rf $(BUILD_DIR) build-dev client-dist
