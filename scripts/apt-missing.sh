# Sourced by the set-up scripts: installs whichever of the Debian packages
# named are not installed yet, with one query for all of them, so that a
# second run returns at once. Usage: apt_install_missing LABEL PACKAGE...
apt_install_missing() {
  local label=$1
  shift
  local -A installed=()
  local name status p
  while read -r name status; do
    [[ $status == "install ok installed" ]] && installed[${name%%:*}]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null)
  local missing=()
  for p in "$@"; do
    [[ -n ${installed[$p]:-} ]] || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "$label: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
