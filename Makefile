SHELL := /bin/bash
# make test   installs what is missing, builds, runs every test headless
# make run    installs what is missing, builds, creates the demo database, opens the stock card
# make bench  builds and runs the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Debian packages the build, the tests and the screenshots need.
PACKAGES = cmake ninja-build g++ pkg-config ccache \
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite \
  libsqlite3-dev sqlite3 unixodbc-dev unixodbc odbcinst libsqliteodbc \
  libxlsxwriter-dev libqrencode-dev libsodium-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  python3 python3-openpyxl poppler-utils fonts-dejavu-core fonts-liberation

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

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure --timeout 600 2>&1 | tail -n 40; exit $${PIPESTATUS[0]}

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

# The program's folder for `make run`: INI files, CONSULTAS.ZKD and ZKERR.LOG
# go there, the demo databases under its data/ (KELO_APPDIR, KELO_DATADIR).
RUN_APPDIR ?= $(BUILD)/app-data
RUN_ARGS ?= @Server=(sqlite)\demo;@DbName=DEMO;@Usuario=ANA;@Password=ana;@Caja=1;

run: build
	@mkdir -p "$(RUN_APPDIR)/data"
	@[ -f "$(RUN_APPDIR)/data/demo/DEMO.db" ] || $(BUILD)/db/sqlite/kelo-demo "$(RUN_APPDIR)/data"
	KELO_APPDIR="$(abspath $(RUN_APPDIR))" KELO_DATADIR="$(abspath $(RUN_APPDIR))/data" \
	  $(BUILD)/src/app/fichastock '$(RUN_ARGS)'

clean:
	rm -rf $(BUILD)
