#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, or says how to.
set -euo pipefail

packages=(
  g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libfltk1.3-dev libxcursor-dev libxinerama-dev libxft-dev libxfixes-dev libxrender-dev
  libvulkan-dev mesa-vulkan-drivers vulkan-tools vulkan-validationlayers vulkan-validationlayers-dev
  libshaderc-dev glslang-dev glslang-tools glslc spirv-tools spirv-headers nlohmann-json3-dev
  xvfb xauth x11-apps x11-utils imagemagick gettext locales
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. As root, run:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
