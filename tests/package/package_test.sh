#!/usr/bin/env bash
# The Debian package, made by CPack from this build folder's program and gateway simulator:
# its contents, its declared dependencies (apt-get install --simulate of the file must find them
# all), and the program unpacked into a temporary folder, started from there, serving GET /api/.
#
#   package_test.sh BUILD_DIR
#
# As root the program runs in a network namespace of its own, where its port 5201 is free
# whatever runs on the machine; otherwise port 5201 must be free (exit 77, skipped, when not).
set -euo pipefail

BUILD=$1
WORK=$(mktemp -d)
PID=""
cleanup() {
  if [[ -n "$PID" ]]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== package"
# gzip instead of the default xz: the sanitizer build's executables are large and only this
# test reads the package.
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack"; }
VERSION=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
DEB="$WORK/out/talvane_${VERSION}_amd64.deb"
[[ -f "$DEB" ]] || { ls -l "$WORK/out"; fail "no talvane_${VERSION}_amd64.deb"; }

echo "== contents"
dpkg-deb -c "$DEB" | awk '{print $1, $6}' >"$WORK/contents"
for entry in "-rwxr-xr-x ./opt/talvane/talvane" "-rwxr-xr-x ./opt/talvane/gp-simulator" \
  "-rw-r--r-- ./opt/talvane/Korvel.ini.example" "-rw-r--r-- ./usr/share/applications/talvane.desktop" \
  "-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/talvane.svg" \
  "-rw-r--r-- ./usr/share/doc/talvane/openapi.yaml"; do
  grep -qxF -- "$entry" "$WORK/contents" || { cat "$WORK/contents"; fail "missing: $entry"; }
done
grep -q '^Exec=/opt/talvane/talvane$' <(dpkg-deb --fsys-tarfile "$DEB" |
  tar -xO ./usr/share/applications/talvane.desktop) || fail "the desktop entry does not start /opt/talvane/talvane"

echo "== dependencies"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
# What the program needs at run time: Qt (widgets, the SVG plugin), the Firebird client through
# SOCI, CUPS, Boost.JSON, zlib, spdlog (libspdlog1.10-fmt9 on Debian 12), Arial's metric twin.
for package in libqt6widgets6 libqt6svg6 libsoci-firebird4.0 libfbclient2 libcups2 \
  libboost-json1.81.0 zlib1g libspdlog1 fonts-liberation; do
  grep -qE "(^|, )$package[^ ,]*( |,|$)" <<<"$DEPENDS" || fail "Depends lacks $package"
done
# Every dependency can be had here: apt would install the package (it only simulates; the
# lock keeps it from running while another apt changes the machine).
simulate() { apt-get install --simulate --no-install-recommends "$DEB"; }
if [[ -w /tmp ]] && command -v flock >/dev/null; then
  flock /tmp/apt.lock bash -c "$(declare -f simulate); DEB='$DEB' simulate" >"$WORK/apt.log" 2>&1 ||
    { cat "$WORK/apt.log"; fail "apt-get install --simulate"; }
else
  simulate >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; fail "apt-get install --simulate"; }
fi
grep -q '^Inst talvane ' "$WORK/apt.log" || { cat "$WORK/apt.log"; fail "apt would not install talvane"; }

echo "== the unpacked program"
dpkg-deb -x "$DEB" "$WORK/root"
HOME_DIR="$WORK/root/opt/talvane"
# The package's own postinst puts the settings (the example's: the welcome page needs no
# database) and the application log in place.
dpkg-deb -e "$DEB" "$WORK/control"
DPKG_ROOT="$WORK/root" "$WORK/control/postinst" configure
cmp -s "$HOME_DIR/Korvel.ini" "$HOME_DIR/Korvel.ini.example" || fail "postinst made no Korvel.ini"
[[ -f "$HOME_DIR/KORVEL_LOG.txt" && ! -s "$HOME_DIR/KORVEL_LOG.txt" ]] || fail "postinst made no empty KORVEL_LOG.txt"
echo "[TEF]" >>"$HOME_DIR/Korvel.ini"
DPKG_ROOT="$WORK/root" "$WORK/control/postinst" configure
grep -q '^\[TEF\]$' <(tail -1 "$HOME_DIR/Korvel.ini") || fail "postinst replaced an existing Korvel.ini"
serve() {
  cd "$HOME_DIR"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen TEMP="$HOME_DIR" ./talvane \
    >"$WORK/program.log" 2>&1 &
  local pid=$!
  local answer=""
  for _ in $(seq 600); do
    answer=$(curl -s -u user:852 -w '\n%{http_code} %{content_type}' http://127.0.0.1:5201/api/ || true)
    if [[ "$answer" == *$'\n'"200 text/html"* ]]; then break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$answer"
}
if [[ $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null; then
  ANSWER=$(unshare --net bash -c "ip link set lo up; $(declare -f serve); HOME_DIR='$HOME_DIR' WORK='$WORK' serve")
else
  if curl -s -o /dev/null http://127.0.0.1:5201/; then
    echo "port 5201 is taken on this machine; run as root, where the program gets a network of its own"
    exit 77
  fi
  ANSWER=$(serve)
fi
[[ "$ANSWER" == *"<h1>Talvane</h1>"*$'\n'"200 text/html; charset=UTF-8" ]] ||
  { cat "$WORK/program.log"; fail "GET /api/ answered: $ANSWER"; }
echo "GET /api/ from $HOME_DIR: 200, the welcome page"
echo "package test passed"
