# The two everyday commands: `make run` starts the engine, `make test` builds and runs every test
# in the release build and again under AddressSanitizer and UndefinedBehaviorSanitizer. They are
# the whole set-up of a fresh machine: each installs what it needs and is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CTEST ?= ctest
# The tests make tsan runs: the threaded search and what it shares.
TSAN_TESTS ?= Thread

.PHONY: run release pgo portable test test-release test-sanitize test-tsan tsan test-slow fuzz fuzz-run clean \
	deps-engine deps-test deps-fuzz

# The packages a target needs, installed when missing (tools/install-deps.sh names them first and
# says nothing when all are there). Without root or a sudo that needs no password it names what
# is missing and the build goes on with what there is.
deps-engine deps-test deps-fuzz: deps-%:
	@bash tools/install-deps.sh $*

# A build tree's configure writes build-notes.txt when the programs lack a part (the endgame
# tables library) and build-notes-tests.txt when the tests cannot be built (no GoogleTest); they
# are shown after the build, where they are seen.
build_notes = @cat $(1)/build-notes.txt 2>/dev/null || true
build_and_test_notes = @cat $(1)/build-notes.txt $(1)/build-notes-tests.txt 2>/dev/null || true

release: deps-test
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build build -j $(JOBS)
	$(call build_and_test_notes,build)

# A profile-guided build of the two programs in build-pgo/: built once to record a profile,
# trained on the bench and on perft (the legality filter serves perft alone, and a short perft run
# would leave it looking cold next to the search), and built again from what they recorded.
# Training and the second build are done again only when a source has changed. It runs the bench
# about 3 % faster than the release build, too little for `make run` to pay a second build and
# the training on every change, so it is built on request only.
PGO_SOURCES := Makefile CMakeLists.txt $(wildcard core/*.cpp core/*.h board/*.cpp board/*.h \
	eval/*.cpp eval/*.h search/*.cpp search/*.h book/*.cpp book/*.h testsuite/*.cpp \
	testsuite/*.h driver/*.cpp driver/*.h tools/*.cpp tools/*.h)

build-pgo/trained: $(PGO_SOURCES) | deps-engine
	rm -rf build-pgo/profile build-pgo/trained
	$(CMAKE) -S . -B build-pgo -DCMAKE_BUILD_TYPE=Release -DQUILLON_PGO=GENERATE
	$(CMAKE) --build build-pgo -j $(JOBS) --target quillon qtool
	./build-pgo/qtool bench > /dev/null
	./build-pgo/qtool perft 6 > /dev/null
	./build-pgo/qtool perft 5 "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" > /dev/null
	$(CMAKE) -S . -B build-pgo -DQUILLON_PGO=USE
	$(CMAKE) --build build-pgo -j $(JOBS) --target quillon qtool
	touch $@
	$(call build_notes,build-pgo)

pgo: build-pgo/trained

# The engine alone, from the release build tree.
run: deps-engine
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build build -j $(JOBS) --target quillon
	$(call build_notes,build)
	./build/quillon

# For processors without the POPCNT instruction: build-portable/quillon runs on every x86-64.
portable: deps-engine
	$(CMAKE) -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DQUILLON_PORTABLE=ON
	$(CMAKE) --build build-portable -j $(JOBS) --target quillon qtool
	$(call build_notes,build-portable)

test: test-release test-sanitize

test-release: release
	cd build && $(CTEST) --output-on-failure -j $(JOBS) -E Slow

test-sanitize: deps-test
	$(CMAKE) -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_CHECKED=ON -DQUILLON_SANITIZE=ON
	$(CMAKE) --build build-sanitize -j $(JOBS)
	$(call build_and_test_notes,build-sanitize)
	cd build-sanitize && $(CTEST) --output-on-failure -j $(JOBS) -E Slow

# The tests under ThreadSanitizer in build-tsan/ (the checked build's validation on): the threaded
# search's tests are the ones it judges. Not part of make test: its build doubles the time make
# test takes, and a tsan run of the whole suite is several times slower than the release build.
test-tsan tsan: deps-test
	$(CMAKE) -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_CHECKED=ON -DQUILLON_TSAN=ON
	$(CMAKE) --build build-tsan -j $(JOBS)
	$(call build_and_test_notes,build-tsan)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(CTEST) --output-on-failure -j $(JOBS) -R "$(TSAN_TESTS)"

# The deep perft counts and other long checks.
test-slow: release
	cd build && $(CTEST) --output-on-failure -j $(JOBS) -R Slow

# libFuzzer programs for every reader of outside input (clang, both sanitizers, checked build),
# with seed corpora from the tests' data in build-fuzz/corpus. Not part of make test.
FUZZ_CXX ?= clang++
fuzz: deps-fuzz
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DQUILLON_FUZZ=ON
	$(CMAKE) --build build-fuzz -j $(JOBS)
	$(call build_notes,build-fuzz)
	python3 tools/fuzz_seeds.py build-fuzz/corpus

# Runs each target for SECONDS seconds (FUZZ_JOBS at a time) and prints one line per target;
# findings go to build-fuzz/findings/TARGET, logs to build-fuzz/logs. TARGETS="fen uci" runs only those.
SECONDS ?= 60
FUZZ_JOBS ?= 4
fuzz-run: fuzz
	python3 tools/fuzz_run.py --seconds $(SECONDS) --jobs $(FUZZ_JOBS) $(TARGETS)

clean:
	rm -rf build build-sanitize build-tsan build-pgo build-portable build-fuzz
