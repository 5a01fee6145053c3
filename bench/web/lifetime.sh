# Sourced by the benchmark scripts, so that what they start ends with them:
# on TERM, HUP or INT every process below the script gets SIGTERM before the
# script exits (128 + the signal's number; its EXIT trap still runs).
#
# bash runs a trap only once its foreground command has ended, so a long
# command must go through `run`: it runs in the background and is waited
# for, and `wait` gives way to the trap at once. Its status is the command's.

lifetime_below() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$child"
    lifetime_below "$child"
  done
}

lifetime_end() {
  local pids
  pids=$(lifetime_below $$)
  # shellcheck disable=SC2086  # one word per process id
  [[ -z $pids ]] || kill -TERM $pids 2>/dev/null
  exit $((128 + $1))
}

trap 'lifetime_end 1' HUP
trap 'lifetime_end 2' INT
trap 'lifetime_end 15' TERM

run() {
  "$@" &
  wait $!
}
