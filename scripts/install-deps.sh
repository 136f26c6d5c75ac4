#!/usr/bin/env bash
# Installs what building, running and testing Brasko needs on Debian 12.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qtmultimedia5-dev
  qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev libqt5x11extras5-dev
  qttranslations5-l10n qt5-image-formats-plugins libqt5multimedia5-plugins
  libavformat-dev libavcodec-dev libavdevice-dev libavfilter-dev libavutil-dev
  libswscale-dev libswresample-dev ffmpeg
  libvlc-dev vlc-plugin-base
  libcurl4-openssl-dev libssl-dev openssl libtinyxml2-dev libjsoncpp-dev curl
  libpulse-dev pulseaudio pulseaudio-utils
  libx11-dev libxext-dev libxfixes-dev libxft-dev libxcomposite-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev
  libcpp-httplib-dev
  libgstreamer1.0-dev libgstrtspserver-1.0-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  xvfb xauth x11-utils xdotool openbox xcompmgr fonts-wqy-microhei librsvg2-bin desktop-file-utils pkexec xdg-utils
  libglib2.0-bin
  clang libclang-rt-14-dev lld libcap2-bin
  dosfstools fusefat
)

# One query for the whole list: a package it does not print as installed is missing.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
