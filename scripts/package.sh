#!/usr/bin/env bash
# Builds the Debian package in a fresh Release build folder and checks it:
#   scripts/package.sh [OUTPUT_DIR]      (default: the checkout's top folder)
# Install it with: apt install ./largonlinux_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
out=$(realpath -m "${1:-.}")
build=build-package
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}"
rm -rf "$build"
# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations, immediate binding); the debug information would be stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_STRIP=-g
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARGON_TESTS=OFF -DLARGON_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
(cd "$build" && cpack -B "$out")
rm -rf "$out/_CPack_Packages"
deb=$(find "$out" -maxdepth 1 -name 'largonlinux_*.deb' -newer "$build/CPackConfig.cmake" | head -1)
[ -n "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
./scripts/check-package.sh "$build" "$deb"
echo "Package: $deb"
