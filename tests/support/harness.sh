# What the shell tests share, sourced once `work` names their own folder:
# the processes they start (added to `pids`), stopped at exit with that
# folder, and a wait for a command to hold.
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# until COMMAND holds, at most SECONDS (generous: two busy cores, sanitizers)
wait_for() {
  local secs=$1; shift
  local end=$((SECONDS + secs))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}
