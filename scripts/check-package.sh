#!/usr/bin/env bash
# Checks the Debian package: it lists every program with its manual page, the
# menu entry, the icon, the copyright and changelog files; the menu entry is
# valid; the programs run from the package unpacked into a temporary root;
# its changelog and "largon --version" name the package's version; lintian
# finds no error (its warnings are printed).
#   scripts/check-package.sh BUILD_DIR [PACKAGE.deb]
# Without PACKAGE.deb, the package is first made from BUILD_DIR (cpack) in a
# temporary folder. The programs expected are those BUILD_DIR built
# (BUILD_DIR/largon-programs.txt).
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

if [ $# -ge 2 ]; then
  deb=$(realpath "$2")
else
  (cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack failed"; }
  deb=$(find "$tmp/out" -maxdepth 1 -name '*.deb' | head -1)
  [ -n "$deb" ] || { cat "$tmp/cpack.log"; fail "cpack made no package"; }
fi
echo "check-package: $(basename "$deb")"
mapfile -t programs <"$build/largon-programs.txt"

# What the package holds.
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expect=(./usr/share/doc/largonlinux/copyright ./usr/share/doc/largonlinux/changelog.Debian.gz)
for p in "${programs[@]}"; do
  expect+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz")
done
if printf '%s\n' "${programs[@]}" | grep -qx largon; then
  expect+=(./usr/share/applications/largonlinux.desktop ./usr/share/icons/hicolor/scalable/apps/largonlinux.svg)
fi
for f in "${expect[@]}"; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

# The version: the package's, the changelog's and the program's own.
version=$(dpkg-deb -f "$deb" Version)
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
changelog=$(zcat "$root/usr/share/doc/largonlinux/changelog.Debian.gz" | head -1)
[[ "$changelog" == "largonlinux ($version) "* ]] || fail "changelog starts '$changelog', the package is $version"

# The programs run from the unpacked package (no display needed for --help;
# a sanitizer build must not report leaks at exit).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for p in "${programs[@]}"; do
  "$root/usr/bin/$p" --help >"$tmp/help.txt" 2>&1 || { cat "$tmp/help.txt"; fail "$p --help failed"; }
  grep -q -- --help "$tmp/help.txt" || { cat "$tmp/help.txt"; fail "$p --help printed no option list"; }
done
if [ -x "$root/usr/bin/largon" ]; then
  own=$("$root/usr/bin/largon" --version)
  [ "$own" = "LargonLinux ${version%-*}" ] || fail "largon --version says '$own', the package is $version"
fi

# The menu entry.
desktop="$root/usr/share/applications/largonlinux.desktop"
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the menu entry is not valid"
  else
    echo "check-package: desktop-file-validate is missing (desktop-file-utils); the menu entry is not checked"
  fi
fi

# lintian: errors fail, everything else is shown.
if command -v lintian >/dev/null; then
  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
else
  echo "check-package: lintian is missing; the package is not checked by it"
fi
echo "check-package: $(basename "$deb") is good"
