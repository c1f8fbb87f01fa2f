# Sourced by the build scripts: the number of parallel jobs, PELLIX_JOBS when it is set, else the
# number of CPUs this process may run on (nproc honours the affinity mask, so a container or a
# taskset limit is respected).
pellix_jobs() {
  local jobs=${PELLIX_JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "PELLIX_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    return 1
  fi
  echo "$jobs"
}
