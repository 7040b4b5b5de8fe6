#!/usr/bin/env bash
# Rebuilds the game's content under Data/ from the generators in this folder:
#   Data/Level   textures (textures.py), arena and collision arena (level.py), demon (demon.py),
#                fireball (plasma.py), all written by Blender as binary FBX
#   Data/Sound   five effects (sounds.sh) and the music loop (music.py, encoded to OGG by sox)
#   Data/UI      overlay images: menu, end screens, crosshair, play view icons, glyph sheet, damage arc,
#                muzzle flash and shot mark (overlay.sh); the gun, modelled and rendered by Blender (gun.py)
# Data/Shader holds the two overlay shaders, which are written by hand and not generated.
# Needs Debian's blender, sox (with libsox-fmt-all or -base for OGG), imagemagick, fonts-dejavu-core and
# python3; nothing is downloaded. Usage: bash tools/assets/build-all.sh [--install]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../.." && pwd)/Data

packages=(blender sox libsox-fmt-base imagemagick fonts-dejavu-core python3)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "${1:-}" = "--install" ]; then
    sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
  else
    echo "missing Debian packages: ${missing[*]} (run with --install to install them)" >&2
    exit 1
  fi
fi

# Runs one Blender generator; prints its summary, or its whole output when it fails.
blend() {
  local log
  log=$(mktemp)
  # a fixed hash seed keeps the identifiers inside the FBX files, and so the files, the same
  if ! PYTHONHASHSEED=0 blender -b --factory-startup --python-exit-code 1 --python "$here/$1" -- "$data/Level" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  grep -E 'triangles' "$log" || true
  rm -f "$log"
}

mkdir -p "$data/Level" "$data/Sound" "$data/UI"
echo "== textures"; python3 "$here/textures.py" "$data/Level"
echo "== level";    blend level.py
echo "== demon";    blend demon.py
echo "== fireball"; blend plasma.py
echo "== sounds";   bash "$here/sounds.sh" "$data/Sound"
echo "== music"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
python3 "$here/music.py" "$tmp/music.wav"
sox -R "$tmp/music.wav" -C 3 "$data/Sound/music.ogg"
echo "== overlay";  bash "$here/overlay.sh" "$data/UI"
echo "== gun"
PYTHONHASHSEED=0 blender -b --factory-startup --python-exit-code 1 --python "$here/gun.py" -- "$data/UI" 2>&1 \
  | grep -E '^gun:|Error|Traceback' || true
echo "Data/ rebuilt."
