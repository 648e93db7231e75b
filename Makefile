# The two everyday commands. Both install what they need first (scripts/setup).
JOBS ?= $(shell nproc)
# Most tests wait (for windows, servers, the bus) more than they compute, so
# at least four run at once even where there are fewer cores.
TEST_JOBS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? 4 : n )))
# Where `make install` puts the planner; DESTDIR, when set, is put before it.
PREFIX ?= /usr/local

.PHONY: run test bench install setup clean

setup:
	@scripts/setup

run: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@build/release/apps/ostrel/ostrel

test: setup
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	@scripts/with-display ctest --preset sanitize -j $(TEST_JOBS)

bench: setup
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@scripts/run-benchmarks build/bench/bench

# The program, its desktop entry and icons, so the desktop's launcher lists it.
install: setup
	@cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build --preset release -j $(JOBS) --target ostrel-app ostrel-desktop-file
	@DESTDIR="$(DESTDIR)" cmake --install build/release
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -qtf "$(PREFIX)/share/icons/hicolor" || true; \
	fi

clean:
	rm -rf build
