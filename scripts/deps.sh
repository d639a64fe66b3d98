#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian, only when missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config qt6-base-dev libzip-dev
      qt6-translations-l10n libgtest-dev libgmock-dev libbenchmark-dev zip unzip
      file help2man desktop-file-utils lintian)
[ "${1:-}" = "--gui" ] && pkgs+=(xvfb xauth)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
