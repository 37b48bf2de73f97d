#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the fixture builders need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git xz-utils
    clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    libblkid-dev libtsk-dev libudev-dev libcli11-dev nlohmann-json3-dev libpugixml-dev libfmt-dev
    libsodium-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    binutils-mingw-w64-x86-64
    dosfstools mtools ntfs-3g sleuthkit testdisk ewf-tools qemu-utils groff-base
    qt6-base-dev xvfb xauth
    file lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
