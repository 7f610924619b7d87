SHELL := /bin/bash
# make test   installs what is missing, builds, runs every test headless
# make run    installs what is missing, builds what it runs, creates the demo database, opens the stock card
# make bench  builds and runs the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Debian packages the build, the tests and the screenshots need.
PACKAGES = cmake ninja-build g++ pkg-config ccache \
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
  libsqlite3-dev sqlite3 unixodbc-dev unixodbc odbcinst libsqliteodbc \
  libxlsxwriter-dev libqrencode-dev libsodium-dev zlib1g-dev \
  libgtest-dev libgmock-dev \
  python3 python3-openpyxl poppler-utils zbar-tools fonts-dejavu-core fonts-liberation fonts-crosextra-carlito \
  qt6-translations-l10n
# The catalogue of kinds of files, whose Spanish names the file dialogs show.
PACKAGES += shared-mime-info
# The desktop's tools that open an exported workbook (xdg-mime, xdg-open).
PACKAGES += xdg-utils
# A FAT file system mounted through FUSE, for the tests of files written where
# there are neither hard links nor a rename that refuses to replace.
PACKAGES += dosfstools fusefat
# A file system that keeps no locks (a passthrough through FUSE whose every
# flock fails), for the tests of locks where there are none.
PACKAGES += python3-fusepy

# The tests that run the real program on an X screen of their own: the virtual
# server, the keyboard and mouse through it, and Xlib to read the screen back.
PACKAGES += xvfb xdotool libx11-dev
# The window manager those screens run, as a desktop has one (it frames,
# places and focuses the windows).
PACKAGES += openbox
# The X client library the prompt layer reads where a window stands with, on an
# X desktop (Qt's own record of it can be a window manager's passing report),
# and the monitors of a desktop that spans several (Xinerama).
PACKAGES += libxcb1-dev libxcb-xinerama0-dev
# Other window managers the tests place boxes under (they frame and answer
# differently from openbox).
PACKAGES += fluxbox icewm

.PHONY: deps configure build test bench run clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The whole output goes to $(BUILD)/ctest.log; the summary is printed, and
# after it, where a test failed, the lines of each failed check.
test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600 > ctest.log 2>&1; rc=$$?; \
	tail -n 40 ctest.log; \
	if [ $$rc -ne 0 ]; then echo "== comprobaciones que fallaron:"; grep -A5 -E ': Failure$$|\*\*\*(Timeout|Exception)' ctest.log | head -n 60; fi; \
	exit $$rc

# Every benchmark runs in turn and prints its figures (RESULTADO lines: the
# program, its reference, their ratio and the target). A benchmark that
# crashes, or whose output differs from its reference's, fails the target; a
# ratio over its target is printed as OBJETIVO NO ALCANZADO and does not.
bench: build
	@fallidos=""; \
	for b in $(BUILD)/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b (carga $$(cut -d' ' -f1-3 /proc/loadavg))"; \
	  "$$b"; rc=$$?; \
	  if [ $$rc -ne 0 ]; then echo "FALLO $$b (salida $$rc)"; fallidos="$$fallidos $$(basename $$b)"; fi; \
	done; \
	echo "== carga $$(cut -d' ' -f1-3 /proc/loadavg)"; \
	if [ -n "$$fallidos" ]; then echo "benchmarks que fallaron:$$fallidos"; exit 1; fi

# make sanitize  builds a separate Debug tree with AddressSanitizer and
# UndefinedBehaviorSanitizer (any finding stops the program) and runs the suite.
# intercept_tls_get_addr=0: the leak checker of this compiler's runtime misreads
# the thread storage of a library loaded at run time with the C library here
# (Qt's JPEG plugin brings libjpeg, which has some) and its tracer crashes at
# the end of the process, with no finding of ours; without the interception
# that storage is simply not followed. tests/support/lsan.supp lists leaks of
# system libraries (fontconfig's, at an exit() after text was drawn; D-Bus's).
# The tests that run the real program on an X screen drop the strict string
# check for it: the X keyboard library copies server strings that need not
# end in a zero.
ASAN_BUILD ?= build-asan
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
.PHONY: sanitize
sanitize: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(abspath tests/support/lsan.supp):print_suppressions=0 \
	  ctest -j $(JOBS) --output-on-failure --timeout 1200 > ctest.log 2>&1; rc=$$?; \
	tail -n 60 ctest.log; \
	if [ $$rc -ne 0 ]; then echo "== comprobaciones que fallaron:"; grep -A5 -E ': Failure$$|\*\*\*(Timeout|Exception)' ctest.log | head -n 60; fi; \
	exit $$rc

# The program's folder for `make run`: INI files, CONSULTAS.ZKD and ZKERR.LOG
# go there, the demo databases under its data/ (KELO_APPDIR, KELO_DATADIR).
RUN_APPDIR ?= $(BUILD)/app-data
RUN_ARGS ?= @Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;

# What `make run` starts: the stock card, its sibling article program (its
# start program and the shared object that is the program proper, copied
# together) and the demo generator, with the report forms and fiscal logos
# beside them. Tests and benchmarks are built by `make test` and `make bench`.
# A file copied again replaces the old one rather than writing over it: a
# program still running keeps the shared object it mapped.
RUN_TARGETS = fichastock KeloArticulos kelo-demo fichastock_reportes logos_fiscales

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@mkdir -p "$(RUN_APPDIR)/data"
	@[ -f "$(RUN_APPDIR)/data/demo/DEMO.db" ] || $(BUILD)/db/sqlite/kelo-demo "$(RUN_APPDIR)/data"
	@cp -u --remove-destination reports/*.rpt reports/*.RPT src/printing/vouchers/logos/*.PNG $(BUILD)/src/app/KeloArticulos \
	  $(BUILD)/src/app/libKeloArticulos.so "$(RUN_APPDIR)/"
	KELO_APPDIR="$(abspath $(RUN_APPDIR))" KELO_DATADIR="$(abspath $(RUN_APPDIR))/data" \
	  $(BUILD)/src/app/fichastock '$(RUN_ARGS)'

# make fuzz  builds the libFuzzer targets of fuzz/ with clang in a separate tree
# (address and undefined-behaviour sanitizers) and runs each for FUZZ_SECONDS,
# FUZZ_PARALLEL at a time; FUZZ_TARGETS picks some ("json tsql"), all when empty.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 4
FUZZ_TARGETS ?=
.PHONY: fuzz
fuzz: deps
	@command -v clang++ >/dev/null || { SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  $$SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev; }
	@[ -f $(FUZZ_BUILD)/build.ninja ] || cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(FUZZ_PARALLEL) --target kelo_fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)
