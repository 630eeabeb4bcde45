# The two commands a newcomer needs:
#   make run   installs what is missing, builds and starts Torvane Notavo
#   make test  installs what is missing, builds and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench fuzz clean

deps:
	./scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(if $(CI),-DNOTAVO_WERROR=ON)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/notavo

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	./scripts/run-sanitized-tests
	./scripts/run-fuzzers

bench: build
	./scripts/run-benchmarks $(BUILD)

fuzz: deps
	./scripts/run-fuzzers

clean:
	rm -rf $(BUILD) build-fuzz
