#!/usr/bin/env bash
# Shared by the scripts: running as root or through sudo, and installing missing Debian
# packages. Source it; it sets nothing else.

# "sudo" unless we are root already.
lib_sudo() {
  if [[ $(id -u) -ne 0 ]]; then echo sudo; fi
}

# The packages among "$@" that are not installed, one per line.
lib_missing_packages() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || echo "$p"
  done
}

# Installs the packages among "$@" that are missing (asks the mirror only when one is); $1 is the
# name the messages begin with.
lib_install_packages() {
  local who=$1 sudo
  shift
  local missing
  mapfile -t missing < <(lib_missing_packages "$@")
  ((${#missing[@]} > 0)) || return 0
  sudo=$(lib_sudo)
  echo "$who: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
