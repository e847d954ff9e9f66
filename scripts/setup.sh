#!/usr/bin/env bash
# Installs everything Velmora needs to build, run and test on Debian, then builds.
# Idempotent: a second run installs nothing new and rebuilds only what changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-translations-l10n
    libsqlite3-dev libpq-dev postgresql libxlsxwriter-dev libsodium-dev libjpeg62-turbo zlib1g-dev
    mdbtools-dev qt6-charts-dev libqt6opengl6-dev
    libgtest-dev libgmock-dev
    fonts-noto-cjk xdg-utils clang-format
    poppler-utils  # pdftoppm, pdftotext, pdffonts: printed workbooks and slips read back in the tests
    libreoffice-calc  # prints an exported workbook to PDF for the printed sheet's test
    libzint-dev    # bar codes on printed slips
    zbar-tools     # zbarimg: the tests scan the printed bar codes
    # The package's checks: dpkg-shlibdeps for its dependencies, lintian, the
    # manual pages rendered by man, the menu entry validated, the programs'
    # hardening (hardening-check, of devscripts).
    dpkg-dev lintian man-db groff-base desktop-file-utils devscripts
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null

build="$here/build"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2
