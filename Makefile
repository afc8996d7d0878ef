# Thin wrapper over CMake and CTest.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DEMO_BOARD = $(BUILD)/demo-board

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = dropfile door_sys door32_sys dorinfo_def chain_txt telnet config_verifier config_setup name_file \
               node_records messages editor
# make test's short run of every target, seconds each.
FUZZ_SMOKE_SECONDS ?= 3

.PHONY: all build test test-packages install deb demo demo-setup bench fuzz fuzz-run fuzz-smoke clean

all: build

# The programs (and the tests when GoogleTest and libvterm are there).
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZGATE_REQUIRE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# What the tests need, installed when missing (see tests/packages.sh).
test-packages:
	@tests/packages.sh

# The whole suite, then once more under AddressSanitizer and UBSan; warnings
# are errors in both, and configure stops when the tests cannot be built.
test: test-packages
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZGATE_REQUIRE_TESTS=ON -DQUIZGATE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --timeout 180 -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIZGATE_SANITIZE=ON \
	      -DQUIZGATE_REQUIRE_TESTS=ON -DQUIZGATE_WERROR=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --timeout 180 -j $(JOBS)
	$(MAKE) fuzz-smoke

# The programs (a Release build, stripped), man pages, documents and the
# door kit under $(PREFIX); nothing else is built for it.
INSTALL_BUILD ?= build-install
install:
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUIZGATE_INSTALL_ONLY=ON
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cmake --install $(INSTALL_BUILD) --strip --prefix $(PREFIX)

# A Debian package (CPack) of what `make install` installs, from the same
# Release build, under /usr: $(INSTALL_BUILD)/quizgate_VERSION_ARCH.deb.
deb:
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DQUIZGATE_INSTALL_ONLY=ON
	cmake --build $(INSTALL_BUILD) -j $(JOBS)
	cd $(INSTALL_BUILD) && cpack -G DEB
	@ls $(INSTALL_BUILD)/*.deb

demo: build
	@rm -rf $(DEMO_BOARD) # made anew, also over a board of an older build
	@$(BUILD)/doorkit-board $(DEMO_BOARD) --door Quizgate >/dev/null
	@cd $(DEMO_BOARD)/door && ../../quizgate ../node1 /D; status=$$?; echo; \
	echo "quizgate ended with exit code $$status."
	@echo "The sample board is in $(DEMO_BOARD)/:"
	@echo "  node1/XTRN.DAT          the drop file of the caller on node 1"
	@echo "  ctrl/NODE.DAB           the node records of its four nodes"
	@echo "  data/USER/NAME.DAT      the user names; data/MSGS/ the message files"
	@echo "  door/QUIZGATE.CFG       the door's configuration (its current directory)"
	@cd $(DEMO_BOARD) && written=""; \
	for f in node1/MODUSER.DAT data/MSGS/0001.MSG logs/QUIZGATE.LOG; do \
	    test -f $$f && written="$$written $$f"; \
	done; \
	test -z "$$written" || echo "The failure actions wrote:"; \
	for f in $$written; do \
	    case $$f in \
	    *MODUSER.DAT) what="the account change, for the host to apply" ;; \
	    *.MSG) what="the notice in the message file of user 1" ;; \
	    *) what="the door's log entry" ;; \
	    esac; \
	    printf '  %-23s %s\n' "$$f" "$$what"; \
	done
	@echo "Run it again with: cd $(DEMO_BOARD)/door && ../../quizgate ../node1 /D"

# The installer on the same sample board, made only when it is not there
# yet, so that what the installer wrote can be run and edited again.
demo-setup: build
	@test -d $(DEMO_BOARD)/door || $(BUILD)/doorkit-board $(DEMO_BOARD) --door Quizgate >/dev/null
	@cd $(DEMO_BOARD)/door && ../../quizgate-setup ../node1; status=$$?; echo; \
	echo "quizgate-setup ended with exit status $$status (0: written or left unchanged, 1: failed, 2: usage)."
	@echo "It edits $(DEMO_BOARD)/door/QUIZGATE.CFG. Run the door on it with:"
	@echo "  cd $(DEMO_BOARD)/door && ../../quizgate ../node1 /D"
	@echo "(make demo makes the sample board anew, with the sample configuration.)"

# What a door costs, side by side with baselines in one run (about four
# minutes, two of them a door left idle). It reports and never fails.
bench: build
	-$(BUILD)/kit-bench
	-$(BUILD)/message-load 64 1000

# The libFuzzer targets, when clang is there (make test runs each briefly).
fuzz:
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIZGATE_FUZZ=ON && \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS); \
	else \
	  echo "make fuzz: clang++ not found; the fuzz targets need clang and its libFuzzer runtime"; \
	fi

# Every target for FUZZ_SMOKE_SECONDS on its seeds, part of make test: a
# target that no longer builds or trips at once fails the suite. Nothing is
# kept of the run.
fuzz-smoke:
	@command -v clang++ >/dev/null 2>&1 || { echo "make fuzz-smoke: clang++ not found (tests/packages.sh installs it)"; exit 1; }
	@$(MAKE) --no-print-directory fuzz
	@for t in $(FUZZ_TARGETS); do \
	  leaks=1; [ $$t = messages ] && leaks=0; \
	  scratch=$$(mktemp -d); \
	  ASAN_OPTIONS=detect_leaks=$$leaks $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SMOKE_SECONDS) \
	    -detect_leaks=$$leaks -artifact_prefix=$$scratch/ $$scratch fuzz/corpus/$$t >$$scratch/log 2>&1; \
	  status=$$?; \
	  if [ $$status -ne 0 ]; then tail -40 $$scratch/log; echo "fuzz_$$t failed"; rm -rf $$scratch; exit 1; fi; \
	  echo "fuzz_$$t: $$(grep -o 'Done [0-9]* runs' $$scratch/log | tr -dc '0-9') inputs in $(FUZZ_SMOKE_SECONDS) s, clean"; \
	  rm -rf $$scratch; \
	done

# Each target for FUZZ_SECONDS, one after the other. New inputs go to
# $(FUZZ_BUILD)/corpus/<target>; the seeds in fuzz/corpus/ stay as they are.
# The message target runs without leak checks: when a message file's text
# ends the run at a pause, the harness returns where the program would
# have exited, and the text being shown is not freed.
fuzz-run: fuzz
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  leaks=1; [ $$t = messages ] && leaks=0; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=$$leaks $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -detect_leaks=$$leaks -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t >$(FUZZ_BUILD)/fuzz_$$t.log 2>&1; \
	  status=$$?; \
	  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY|Done)' $(FUZZ_BUILD)/fuzz_$$t.log; \
	  [ $$status -eq 0 ] || { echo "fuzz_$$t failed: see $(FUZZ_BUILD)/fuzz_$$t.log"; exit 1; }; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD)
