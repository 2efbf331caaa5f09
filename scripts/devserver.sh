#!/usr/bin/env bash
# Builds and starts the development server on 127.0.0.1:8765 (remote-configuration values from
# content/devserver/remote-config.json, analytics batches and impressions recorded, the assets of
# content/remote/assets served under /assets, the cross-promotion catalogue of
# content/remote/crosspromo under /crosspromo):
#   scripts/devserver.sh [crashcar-devserver flags...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh release tools/devserver/crashcar-devserver >/dev/null
exec build/release/tools/devserver/crashcar-devserver --remote-config content/devserver/remote-config.json \
  --assets content/remote/assets --crosspromo content/remote/crosspromo "$@"
