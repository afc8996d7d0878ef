# Thin wrapper over CMake and CTest.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DEMO_BOARD = $(BUILD)/demo-board

.PHONY: all build test test-packages install demo demo-setup bench clean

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
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUIZGATE_SANITIZE=ON \
	      -DQUIZGATE_REQUIRE_TESTS=ON -DQUIZGATE_WERROR=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The programs, man pages, documents and the door kit under $(PREFIX).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

demo: build
	@$(BUILD)/quizgate-demo-board $(DEMO_BOARD) >/dev/null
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
	@test -d $(DEMO_BOARD)/door || $(BUILD)/quizgate-demo-board $(DEMO_BOARD) >/dev/null
	@cd $(DEMO_BOARD)/door && ../../quizgate-setup ../node1; status=$$?; echo; \
	echo "quizgate-setup ended with exit status $$status (1: file written, 0: nothing written)."
	@echo "It edits $(DEMO_BOARD)/door/QUIZGATE.CFG. Run the door on it with:"
	@echo "  cd $(DEMO_BOARD)/door && ../../quizgate ../node1 /D"
	@echo "(make demo makes the sample board anew, with the sample configuration.)"

# What a door costs, side by side with baselines in one run (about two
# minutes, one of them a door left idle). It reports and never fails.
bench: build
	-$(BUILD)/kit-bench
	-$(BUILD)/message-load 64 1000

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
