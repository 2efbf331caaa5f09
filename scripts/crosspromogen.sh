#!/usr/bin/env bash
# Rewrites the development server's cross-promotion catalogue (content/remote/crosspromo: the
# promoted apps, their pictures and videos, the host page). Deterministic.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" release crosspromogen
"$root/build/release/tools/crosspromogen/crosspromogen" "$root/content/remote/crosspromo"
