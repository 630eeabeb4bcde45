# The two commands a newcomer needs:
#   make run   installs what is missing, builds and starts Torvane Notavo
#   make test  installs what is missing, builds and runs every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench fuzz fuzz-corpus clean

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

# What the fuzz runs found, minimised, into the corpus that is committed.
fuzz-corpus:
	for d in build-fuzz/corpus/*/; do t=$$(basename $$d); rm -rf fuzz/corpus/$$t; cp -r $$d fuzz/corpus/$$t; chmod -R u=rwX,go=rX fuzz/corpus/$$t; done

clean:
	rm -rf $(BUILD) build-fuzz
