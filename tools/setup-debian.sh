#!/usr/bin/env bash
# Installs everything the build, the tests and the main job need on a fresh
# Debian 12 machine. Safe to run again; it only installs what is missing.
set -euo pipefail

packages=(
  cmake ninja-build python3 file zip unzip
  python3-pil                                            # draws the skins' pictures
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix   # the two cross toolchains
  libz-mingw-w64-dev libstb-dev nlohmann-json3-dev googletest
  wine wine64                                            # 64-bit Wine only: 32-bit cannot run here
  xvfb xauth xdotool imagemagick x11-utils fonts-wqy-microhei
  chromium                                               # the engine behind our browser runtime
  chromium-l10n                                          # the engine's interface texts in the client's language
  locales
  util-linux mount e2fsprogs                             # unshare, mount and chattr for the crash tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine runs with LANG=zh_CN.UTF-8 so that it reports code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
