#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Idempotent: a no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev qt6-multimedia-dev libqt6svg6
  libssl-dev openssl
  libgmime-3.0-dev libgumbo-dev libpugixml-dev
  libbz2-dev zlib1g-dev libpng-dev libjpeg-dev libgif-dev
  libchm-dev fp-utils
  fonts-wqy-microhei fonts-wqy-zenhei fonts-dejavu-core fontconfig libfontconfig-dev libfreetype-dev
  qt6-translations-l10n
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  libxcb1-dev xvfb xauth x11-utils xdotool openbox
  dovecot-core dovecot-pop3d
  python3 python3-aiosmtpd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# SQLCipher 4.6 from Debian's bookworm-backports suite: bookworm's own 3.4.1 (on SQLite 3.15.2) crashes on crafted
# database files. The suite is added to the machine's Debian entry when no source lists it yet; only the SQLCipher
# packages are taken from it (backports have pin priority 100, so nothing else is upgraded from there).
backports=bookworm-backports
sqlcipher_packages=(libsqlcipher-dev libsqlcipher1 sqlcipher)

sqlcipher_current() {
  local p v
  for p in "${sqlcipher_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || return 1
    v=$(dpkg-query -W -f='${Version}' "$p")
    dpkg --compare-versions "$v" ge 4.6~ || return 1
  done
}

backports_listed() {
  grep -Eqs "^[^#]*[[:space:]]$backports([[:space:]]|$)" /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources
}

# deb822 form: appends the suite to the Suites line of the stanza that lists "bookworm" with component "main" from
# a .../debian archive. Prints the file; fails when no stanza fits.
add_backports_deb822() {
  awk -v suite="$backports" '
    function flush(   i) {
      if (!done && fit_suite && fit_main && fit_uri) {
        lines[suites_at] = lines[suites_at] " " suite
        done = 1
      }
      for (i = 1; i <= n; i++) print lines[i]
      n = 0; fit_suite = fit_main = fit_uri = 0
    }
    /^[[:space:]]*$/ { flush(); print; next }
    {
      lines[++n] = $0
      if ($0 ~ /^Suites:/ && (" " substr($0, 8) " ") ~ /[[:space:]]bookworm[[:space:]]/) { fit_suite = 1; suites_at = n }
      if ($0 ~ /^Components:/ && (" " substr($0, 12) " ") ~ /[[:space:]]main[[:space:]]/) fit_main = 1
      if ($0 ~ /^URIs:/ && $0 ~ /\/debian\/?([[:space:]]|$)/) fit_uri = 1
    }
    END { flush(); exit done ? 0 : 1 }
  ' "$1"
}

# One-line form: adds a line for the suite after the first "deb <.../debian> bookworm ... main ..." line.
add_backports_list() {
  awk -v suite="$backports" '
    { print }
    !done && /^deb[[:space:]]/ {
      line = $0
      opts = ""
      if (match(line, /\[[^]]*\][[:space:]]+/)) { opts = substr(line, RSTART, RLENGTH); line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH) }
      k = split(line, f, /[[:space:]]+/)
      if (k >= 4 && f[2] ~ /\/debian\/?$/ && f[3] == "bookworm" && (" " line " ") ~ /[[:space:]]main[[:space:]]/) {
        out = "deb " opts f[2] " " suite
        for (i = 4; i <= k; i++) out = out " " f[i]
        print out
        done = 1
      }
    }
    END { exit done ? 0 : 1 }
  ' "$1"
}

add_backports() {
  local f edited
  edited=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources) add_backports_deb822 "$f" >"$edited" || continue ;;
      *) add_backports_list "$f" >"$edited" || continue ;;
    esac
    echo "install-deps: adding $backports to $f"
    "${sudo_cmd[@]}" install -m 644 "$edited" "$f"
    rm -f "$edited"
    return 0
  done
  rm -f "$edited"
  echo "install-deps: no Debian bookworm source entry found to add $backports to; add it by hand" >&2
  return 1
}

if ! sqlcipher_current; then
  backports_listed || add_backports
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${sqlcipher_packages[@]/%//$backports}"
fi

# The font names the windows ask for ("宋体", "Tahoma", ...) as fontconfig aliases of installed fonts.
fonts_conf="$(dirname "$0")/../resources/fontconfig/60-quillmate-fonts.conf"
if ! cmp -s "$fonts_conf" /etc/fonts/conf.d/60-quillmate-fonts.conf; then
  "${sudo_cmd[@]}" install -m 644 "$fonts_conf" /etc/fonts/conf.d/60-quillmate-fonts.conf
  "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi
