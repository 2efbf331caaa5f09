#!/usr/bin/env bash
# Installs the Debian packages that crashcar builds, tests and benchmarks with.
# Does nothing (and needs no network) when every package is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-16 libclang-rt-16-dev lld-16
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev
  # physics
  libbullet-dev
  # window, input, GL (window and headless EGL on Mesa)
  libsdl2-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libgles-dev
  # images, fonts
  libstb-dev fonts-dejavu-core
  # asset bundles (zip archives)
  libzip-dev
  # video (decoding for the video player, encoding for the sample creatives)
  libavformat-dev libavcodec-dev libswscale-dev
  # data formats
  nlohmann-json3-dev libplist-dev libplist++-dev
  # models (glTF 2.0)
  libtinygltf-dev
  # network
  libcurl4-openssl-dev libcpp-httplib-dev
  # the download benchmark compares with the command-line client
  curl
  # storage, crypto, regular expressions
  libsqlite3-dev libssl-dev libpcre2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
