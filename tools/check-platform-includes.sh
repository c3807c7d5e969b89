#!/usr/bin/env bash
# Only the platform folders may include the platform libraries' headers.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#\s*include\s*[<"](SDL|EGL/|AL/|al\.h|alc\.h|sndfile\.h|ogg/|vorbis/|ft2build\.h|freetype/|fontconfig/|libav)'
bad=$(grep -rEn "$pattern" --include='*.h' --include='*.cpp' --include='*.c' \
      engine extensions audio scripting game proj.linux 2>/dev/null \
      | grep -vE "^(engine/platform/linux|audio/linux)/" || true)
if [ -n "$bad" ]; then
  echo "platform headers outside the platform folders:"
  echo "$bad"
  exit 1
fi
