# Installing Debian packages when missing; sourced by the install scripts.

# Runs its arguments as root: directly when root, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The packages among the arguments that are not installed, one per line.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || echo "$p"
  done
}

# Installs every missing package of the arguments; fails when one cannot be.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root apt-get install -y -qq "${missing[@]}"
}

# Installs the missing packages of the arguments that this release has; never
# fails, so optional extras cannot break a build.
install_available() {
  local missing available=() p
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  echo "installing if available: ${missing[*]}"
  as_root apt-get update -qq || true
  for p in "${missing[@]}"; do
    apt-cache show "$p" >/dev/null 2>&1 && available+=("$p")
  done
  ((${#available[@]})) || return 0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${available[@]}" >/dev/null ||
    echo "warning: could not install ${available[*]}" >&2
}
