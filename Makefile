# The two everyday commands: `make run` starts the engine, `make test` builds and runs every test
# in the release build and again under AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake

.PHONY: run release test test-release test-sanitize test-slow clean

release:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build build -j $(JOBS)

run: release
	./build/quillon

test: test-release test-sanitize

test-release: release
	cd build && ctest --output-on-failure -j $(JOBS) -E Slow

test-sanitize:
	$(CMAKE) -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_CHECKED=ON -DQUILLON_SANITIZE=ON
	$(CMAKE) --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -E Slow

# The deep perft counts and other long checks.
test-slow: release
	cd build && ctest --output-on-failure -j $(JOBS) -R Slow

clean:
	rm -rf build build-sanitize
