#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Idempotent: a no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libqt6svg6
  libsqlcipher-dev sqlcipher
  libssl-dev openssl
  libgmime-3.0-dev libgumbo-dev libpugixml-dev
  libbz2-dev zlib1g-dev libpng-dev libjpeg-dev libgif-dev
  libchm-dev
  fonts-wqy-microhei fonts-wqy-zenhei fonts-dejavu-core fontconfig
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils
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

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The font names the windows ask for ("宋体", "Tahoma", ...) as fontconfig aliases of installed fonts.
fonts_conf="$(dirname "$0")/../resources/fontconfig/60-quillmate-fonts.conf"
if ! cmp -s "$fonts_conf" /etc/fonts/conf.d/60-quillmate-fonts.conf; then
  "${sudo_cmd[@]}" install -m 644 "$fonts_conf" /etc/fonts/conf.d/60-quillmate-fonts.conf
  "${sudo_cmd[@]}" fc-cache -f >/dev/null
fi
