#!/usr/bin/env bash
# Packages a game for players, without root: a Debian package ID_VERSION_amd64.deb and
# ID-VERSION-linux-x86_64.tar.gz (the same files under one folder, with a `run` script).
#
#   scripts/package-game.sh GAME_DIR CLIENT GAME_INFO OUT_DIR
#
# CLIENT is the built client (stripped into the package), GAME_INFO the built game-info,
# which reads GAME_DIR/game.json with the client's own checks. MAINTAINER="Name <mail>"
# names the package's maintainer (default: git's user.name and user.email). `make package
# GAME=DIR` runs this with the release build. PACKAGE_COMPRESSION=fast packs both files
# with fast gzip instead of xz and gzip's best: for tests, which unpack them at once.
set -euo pipefail
umask 022

if [ $# -ne 4 ]; then
  echo "usage: $0 GAME_DIR CLIENT GAME_INFO OUT_DIR" >&2
  exit 2
fi
game_dir="$1"
client="$2"
game_info="$3"
out_dir="$4"

# Said as the client says it: a mistyped GAME is a folder that does not exist.
if [ ! -e "$game_dir" ]; then
  echo "package: the game folder $game_dir does not exist" >&2
  exit 2
fi
if [ ! -d "$game_dir" ]; then
  echo "package: the game folder $game_dir is not a folder" >&2
  exit 2
fi
if [ ! -f "$game_dir/script/Main.lua" ]; then
  echo "package: $game_dir is not a game folder: it has no script/Main.lua" >&2
  exit 2
fi
game_dir="$(cd -- "$game_dir" && pwd -P)"
for tool in dpkg-deb dpkg-shlibdeps strip; do
  if ! command -v "$tool" > /dev/null; then
    echo "package: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

# game.json's values, checked as the client checks them (a mistake stops here, named).
info="$("$game_info" "$game_dir")" || exit 2
value() { sed -n "s/^$1=//p" <<< "$info"; }
id="$(value id)"
title="$(value title)"
version="$(value version)"
description="$(value description)"
icon="$(value icon)"
icon_width="$(value icon_width)"
icon_height="$(value icon_height)"

maintainer="${MAINTAINER:-}"
if [ -z "$maintainer" ]; then
  name="$(git -C "$game_dir" config user.name 2> /dev/null || true)"
  mail="$(git -C "$game_dir" config user.email 2> /dev/null || true)"
  if [ -z "$name" ] || [ -z "$mail" ]; then
    echo "package: no maintainer: give MAINTAINER=\"Your Name <you@example.org>\" (or set git's user.name and user.email)" >&2
    exit 2
  fi
  maintainer="$name <$mail>"
fi
# The maintainer is a field of the package's control file and a line of its changelog:
# a line break would add fields of its own (a dependency, say) to the package.
if [[ "$maintainer" == *[[:cntrl:]]* ]]; then
  echo "package: the maintainer $(printf '%q' "$maintainer") holds a line break or another control character: give one line, \"Your Name <you@example.org>\"" >&2
  exit 2
fi
# A package's fields are UTF-8: a name in an older 8-bit encoding makes a package that
# Debian's tools refuse to read.
if ! iconv -f UTF-8 -t UTF-8 <<< "$maintainer" > /dev/null 2>&1; then
  echo "package: the maintainer $(printf '%q' "$maintainer") is not UTF-8 text: give it in UTF-8" >&2
  exit 2
fi
# A name and a mail address in angle brackets: anything else is a control field Debian's
# checks refuse and a changelog trailer its tools cannot read.
contact='^[^<>]*[^<>[:space:]] +<[^<>[:space:]@]+@[^<>[:space:]@]+>$'
if ! [[ "$maintainer" =~ $contact ]]; then
  echo "package: the maintainer $(printf '%q' "$maintainer") is not a name and a mail address:" \
    "give MAINTAINER=\"Your Name <you@example.org>\"" >&2
  exit 2
fi

stage="$(mktemp -d "${TMPDIR:-/tmp}/package-$id-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
# A folder made in a set-group-ID one (a team's shared temporary folder) is one too, and
# so is every folder made in it: dpkg-deb refuses such a control folder, and the
# package's folders would be installed so.
chmod g-s "$stage"
# debian/ID/ is where dpkg-shlibdeps expects a package's files.
root="$stage/debian/$id"
lib="usr/lib/games/$id"
data="usr/share/games/$id"
doc="usr/share/doc/$id"
mkdir -p "$root/DEBIAN" "$root/usr/games" "$root/$lib" "$root/$data" "$root/$doc" \
  "$root/usr/share/applications" "$root/usr/share/man/man6"

# The game folder, read-only for players: files 0644, folders 0755, no version control
# files, symbolic links replaced by what they point to. A link to a folder that holds it
# would be followed for ever (tar does not notice): find names it, and it is refused.
if ! unreadable="$(LC_ALL=C find -L "$game_dir" -mindepth 1 2>&1 > /dev/null)"; then
  echo "package: $game_dir cannot be packaged: $unreadable" >&2
  exit 2
fi
# What is neither a file nor a folder cannot be: a link to nothing (an editor's lock on a
# file being edited is one) would stop the copy half-way, and a FIFO, a socket or a
# device would be installed as one.
special="$(LC_ALL=C find -L "$game_dir" -mindepth 1 ! -type f ! -type d -print -quit)"
if [ -n "$special" ]; then
  if [ -L "$special" ]; then
    echo "package: $game_dir cannot be packaged: $special is a symbolic link to nothing" \
      "($(readlink -- "$special")): remove it (an editor's lock goes when the file is saved or closed)" >&2
  else
    echo "package: $game_dir cannot be packaged: $special is not a file or a folder (a FIFO, a socket or a device)" >&2
  fi
  exit 2
fi
# Debian's packages hold no name with a line break: dpkg-deb would stop half-way.
broken="$(LC_ALL=C find -L "$game_dir" -mindepth 1 -name $'*\n*' -print0 -quit | tr '\0' '\n')"
if [ -n "$broken" ]; then
  echo "package: $game_dir cannot be packaged: $(printf '%q' "${broken%$'\n'}") has a line break in its name," \
    "which a Debian package cannot hold: rename it" >&2
  exit 2
fi
# Nor one not in UTF-8 (in an older 8-bit encoding, from an old archive, say): Debian's
# checks refuse such a file, which no tool of the player's shows by its name.
not_utf8="$(cd -- "$game_dir" && LC_ALL=C.UTF-8 find -L . -mindepth 1 ! -regex '.*' -print -quit)"
if [ -n "$not_utf8" ]; then
  echo "package: $game_dir cannot be packaged: $(printf '%q' "$game_dir/${not_utf8#./}") is not named in UTF-8," \
    "as the files of a Debian package are: rename it" >&2
  exit 2
fi
tar -C "$game_dir" --exclude-vcs --dereference -cf - . | tar -C "$root/$data" --no-same-owner -xf -
# (00755: chmod keeps a folder's set-group-ID bit, which a shared folder's have, unless
# told otherwise.)
find "$root/$data" -type d -exec chmod 00755 {} +
find "$root/$data" -type f -exec chmod 0644 {} +

strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$root/$lib/game" "$client"
chmod 0755 "$root/$lib/game"

# The launcher finds the client and the game from where it lies, so an unpacked copy
# (the tar.gz, a test's folder) runs as the installed one does. The client takes the
# launcher's name, which its help and its messages give.
# A path that starts with a dash (an unpacked copy started as `-games/...`) is no
# option, neither of the shell that runs it (the "-" after it) nor of readlink.
cat > "$root/usr/games/$id" << EOF
#!/bin/bash -
# Starts $id: the game client on the game's folder; arguments go on to the client
# (--headless, --fullscreen, --window, --size WxH, --help, ...).
here="\$(dirname -- "\$(readlink -f -- "\$0")")"
exec -a "$id" "\$here/../lib/games/$id/game" --resources "\$here/../share/games/$id" "\$@"
EOF
chmod 0755 "$root/usr/games/$id"

# The desktop's menu entry and its icon: a square icon of a standard size goes into the
# icon theme, any other into the pixmaps folder. A comment that only repeats the name
# (letters' case aside, as the desktop's checks compare them) is left out.
desktop_escape() { sed -e 's/\\/\\\\/g' <<< "$1"; }
ascii_lower() { tr 'A-Z' 'a-z' <<< "$1"; }
{
  echo "[Desktop Entry]"
  echo "Type=Application"
  echo "Name=$(desktop_escape "$title")"
  if [ -n "$description" ] && [ "$(ascii_lower "$description")" != "$(ascii_lower "$title")" ]; then
    echo "Comment=$(desktop_escape "$description")"
  fi
  echo "Exec=$id"
  if [ -n "$icon" ]; then echo "Icon=$id"; fi
  echo "Terminal=false"
  echo "Categories=Game;"
} > "$root/usr/share/applications/$id.desktop"
if [ -n "$icon" ]; then
  case " 16 22 24 32 48 64 96 128 192 256 512 " in
    *" $icon_width "*) standard=yes ;;
    *) standard=no ;;
  esac
  if [ "$standard" = yes ] && [ "$icon_width" = "$icon_height" ]; then
    icon_dir="usr/share/icons/hicolor/${icon_width}x${icon_height}/apps"
  else
    icon_dir="usr/share/pixmaps"
  fi
  mkdir -p "$root/$icon_dir"
  install -m 0644 "$game_dir/$icon" "$root/$icon_dir/$id.png"
fi

# The manual page, the copyright note and the changelog Debian's checks ask for.
roff_escape() { sed -e 's/\\/\\e/g' -e 's/^[.'\'']/\\\&&/' <<< "$1"; }
{
  echo ".TH \"$(tr 'a-z' 'A-Z' <<< "$id")\" 6 \"\" \"$version\" \"Games\""
  echo ".SH NAME"
  echo "$id \\- $(roff_escape "$title")"
  echo ".SH SYNOPSIS"
  echo ".B $id"
  echo ".RI [ options ]"
  echo ".SH DESCRIPTION"
  # The manual's lines break at spaces only: text without them (CJK text) gets a break
  # point (\:, which shows nothing) every 38 characters, half a line of wide ones, and
  # its lines are not stretched to the margin, which needs spaces.
  echo ".ad l"
  if [ -n "$description" ]; then roff_escape "$description" | LC_ALL=C.UTF-8 sed -E 's/([^ \\]{38})/\1\\:/g'; fi
  echo ".PP"
  echo "The options are those of the game client; \\fB$id \\-\\-help\\fR lists them."
  echo "Settings, saves and downloaded updates are kept in the player's own folders,"
  echo "\\fI~/.config/game-client/$id/\\fR and \\fI~/.local/share/game-client/$id/\\fR."
  echo ".SH FILES"
  echo ".TP"
  echo ".I /$data/"
  echo "the game's scripts and resources"
} | gzip -9n > "$root/usr/share/man/man6/$id.6.gz"

cat > "$root/$doc/copyright" << EOF
$title ($id) $version

Copyright $(date +%Y) $maintainer

The game's scripts and resources, in /$data/, are its authors' work, packaged by
$maintainer; the terms under which they may be copied are theirs.
The game client in /$lib/ runs them.
EOF
{
  echo "$id ($version) unstable; urgency=medium"
  echo
  echo "  * Version $version."
  echo
  echo " -- $maintainer  $(LC_ALL=C date -R)"
} | gzip -9n > "$root/$doc/changelog.gz"

# Dependencies: what the client links, as Debian's tools work it out, and the libraries
# it opens only while it runs (transfers, package digests, movies, the GL and sound
# drivers), and the fonts that system-font text falls back on for Latin and CJK.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$id" "$id" > "$stage/debian/control"
# (It warns that the client is not where it would be in a source package's build, which
# is true and changes nothing here.)
linked="$(cd "$stage" && dpkg-shlibdeps -O -e "debian/$id/$lib/game" 2> >(grep -v "should already be installed" >&2) |
  sed -n 's/^shlibs:Depends=//p')"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2> /dev/null || echo x86_64-linux-gnu)"
opened=()
for library in libcurl.so.4 libcrypto.so.3 libavformat.so libavcodec.so libswscale.so libavutil.so libEGL.so.1 \
  libEGL_mesa.so.0 dri/swrast_dri.so libasound.so.2; do
  path="$(readlink -f "/usr/lib/$multiarch/$library" || true)"
  owner="$(dpkg -S "$path" 2> /dev/null | head -n 1 | cut -d: -f1 || true)"
  if [ -z "$owner" ]; then
    echo "package: no installed package holds /usr/lib/$multiarch/$library, which the client opens while it runs" >&2
    exit 1
  fi
  opened+=("$owner")
done
depends="$linked, $(printf '%s\n' "${opened[@]}" fonts-dejavu-core fonts-wqy-microhei | sort -u | paste -sd, | sed 's/,/, /g')"

# The package's one-line summary, at most 80 characters. Debian's checks refuse one that
# only repeats the package's name, or starts with it (as a title left to the folder's
# name does) or with an article.
synopsis() {
  local LC_ALL=C.UTF-8
  local lower="${title,,}"
  if [[ "$lower" == "$id"* || "$lower" =~ ^(a|an|the)[[:space:]] ]]; then
    # ("game:" would itself start with the name of a game called so.)
    local kind="game"
    if [ "$id" = game ]; then kind="video game"; fi
    local summary="$kind: $title"
    if (( ${#summary} > 80 )); then summary="${summary:0:80}"; fi
    echo "${summary%"${summary##*[! ]}"}"
  elif (( ${#title} + 8 > 80 )); then
    echo "$title"
  else
    echo "$title, a game"
  fi
}
# The text in lines of at most 78 characters, broken at spaces; a word longer than a line
# (text without spaces, as CJK text is) is broken between two characters, never inside
# one: a line of the control file is UTF-8 as a whole.
wrap() {
  local LC_ALL=C.UTF-8
  local words word line=""
  read -r -a words <<< "$1"
  for word in "${words[@]}"; do
    if [ -n "$line" ] && (( ${#line} + 1 + ${#word} <= 78 )); then
      line+=" $word"
      continue
    fi
    if [ -n "$line" ]; then echo "$line"; fi
    while (( ${#word} > 78 )); do
      echo "${word:0:78}"
      word="${word:78}"
    done
    line="$word"
  done
  if [ -n "$line" ]; then echo "$line"; fi
}
{
  echo "Package: $id"
  echo "Version: $version"
  echo "Architecture: amd64"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
  echo "Depends: $depends"
  echo "Section: games"
  echo "Priority: optional"
  echo "Description: $(synopsis)"
  # A line of spaces alone would be a blank line in the field, which ends it: words are
  # parted by one space (frontends wrap the text again anyway), and no line is empty.
  if [ -n "$(tr -d ' ' <<< "$description")" ]; then
    wrap "$description" | sed 's/^/ /'
  else
    wrap "$title, packaged with the game client it runs on." | sed 's/^/ /'
  fi
} > "$root/DEBIAN/control"
# dpkg reads each line as the digest, two spaces and the name as it is: md5sum writes a
# name holding a backslash escaped, after a backslash before the digest, which dpkg
# cannot read. (No name holds a line break: those are refused above.)
(cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) |
  sed -e '/^\\/{s/^\\//;s/\\\\/\\/g;}' > "$root/DEBIAN/md5sums"

mkdir -p "$out_dir"
deb="$out_dir/${id}_${version}_amd64.deb"
if [ "${PACKAGE_COMPRESSION:-}" = fast ]; then
  deb_compression=(-Zgzip -z1)
  tar_compression="gzip -1"
else
  deb_compression=(-Zxz)
  tar_compression="gzip -9"
fi
dpkg-deb --root-owner-group "${deb_compression[@]}" --build "$root" "$deb" > /dev/null

# The same files under one folder, with `run` at its top, for players without dpkg, and
# DEPENDS: the packages the Debian package depends on, which such a player installs.
folder="$id-$version-linux-x86_64"
mkdir -p "$stage/tar/$folder"
cp -a "$root/usr" "$stage/tar/$folder/"
echo "$depends" > "$stage/tar/$folder/DEPENDS"
chmod 0644 "$stage/tar/$folder/DEPENDS"
# Each dependency's first choice, without its version: what apt is asked for.
packages="$(sed -e 's/ *([^)]*)//g' -e 's/ *|[^,]*//g' -e 's/,//g' <<< "$depends")"
# With a library missing the loader names only the first one and no package; `run`
# names them all and the packages to install.
cat > "$stage/tar/$folder/run" << EOF
#!/bin/sh -
# Starts $title; arguments go on to the game client (--help lists them).
here="\$(dirname -- "\$(readlink -f -- "\$0")")"
missing="\$(ldd "\$here/usr/lib/games/$id/game" 2> /dev/null | sed -n 's/^[[:space:]]*\([^ ]*\) => not found\$/\1/p' | paste -sd ' ')"
if [ -n "\$missing" ]; then
  echo "$id: these libraries are missing: \$missing" >&2
  echo "$id: the game needs the packages listed in \$here/DEPENDS; on Debian 12: sudo apt install $packages" >&2
  exit 127
fi
exec "\$here/usr/games/$id" "\$@"
EOF
chmod 0755 "$stage/tar/$folder/run"
tarball="$out_dir/$folder.tar.gz"
tar -C "$stage/tar" --owner=0 --group=0 --numeric-owner -I "$tar_compression" -cf "$tarball" "$folder"

echo "package: $deb"
echo "package: $tarball"
