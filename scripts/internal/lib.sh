# Helpers of the project's scripts and tests; sourced, not run. Expects $root, the project's folder.

xvfb_pid=

# Configures a build tree with a compiler (a file in cmake/) for a lane (tests or shipped, see
# CMakeLists.txt): the first time, and afresh when its cache records another compiler or lane.
# Usage: configure_tree BUILD_DIR TOOLCHAIN_FILE LANE
configure_tree() {
  local tree=$1 toolchain=$root/cmake/$2 lane=$3
  if [ -f "$tree/build.ninja" ] && grep -qx "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$tree/CMakeCache.txt" &&
    grep -qx "TOLVA_LANE:STRING=$lane" "$tree/CMakeCache.txt"; then
    return 0
  fi
  cmake --fresh -S "$root" -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTOLVA_LANE="$lane" >/dev/null
}

# Installs what is missing, configures the 32-bit tree of the tests (which builds the shipped
# programs in build/shipped) and builds it. Arguments go to the build (for example
# --target shipped_programs: start.exe and checkdrive.exe alone).
setup_and_build() {
  # The scripts hold the build's output back unless it fails (quietly): the first build, which
  # takes a minute or two, says that it runs, past quietly's hold.
  if [ ! -f "$build/start.exe" ]; then
    local first="Building start.exe and the drive checker: the first build takes a minute or two."
    if [ -n "${quietly_shows_on_fd3:-}" ]; then echo "$first" >&3; else echo "$first" >&2; fi
  fi
  "$root/scripts/setup" && build_tree "$build" mingw-i686-posix.cmake tests "$@"
}

# Configures and builds a tree alone: scripts and host checks run side by side build the same
# trees, and two builds of one tree at once race on its generated files (a header read while
# another build rewrites it). A build waits for another one's end, for half an hour at most.
# Usage: build_tree BUILD_DIR TOOLCHAIN_FILE LANE [build arguments...]
build_tree() {
  local tree=$1 toolchain=$2 lane=$3
  shift 3
  mkdir -p "$tree" &&
    (
      flock -w 1800 9 || { echo "The build of $tree waited half an hour for another build of it." >&2; exit 1; }
      configure_tree "$tree" "$toolchain" "$lane" && cmake --build "$tree" "$@"
    ) 9>"$tree/.build-lock"
}

# The 64-bit tree build64 (never packaged): the same sources, run natively under wine64.
build64=$root/build64
# Arguments go to the build.
build_64bit() {
  build_tree "$build64" mingw-x86_64.cmake tests "$@"
}

# Builds what scripts/check-drive runs: the shipped programs and, where this kernel runs no
# 32-bit code, the 64-bit build of the checker. Nothing when TOLVA_CHECKER_BUILT is set by a
# script that has just built them and then checks several times (scripts/package).
build_for_check() {
  [ -z "${TOLVA_CHECKER_BUILT:-}" ] || return 0
  setup_and_build --target shipped_programs && { "$root/scripts/can-run-32bit" || build_64bit --target checkdrive; }
}

# Runs a command (a build) with its output held back: nothing is shown when it succeeds; when
# it fails, its own lines go to stderr, without ninja's progress lines and CMake's "-- " notes.
# Returns its status. What the command writes to file descriptor 3 (where quietly_shows_on_fd3
# is set) goes to stderr at once. Usage: quietly COMMAND...
quietly() {
  local log status=0 quietly_shows_on_fd3=yes
  log=$(mktemp)
  "$@" 3>&2 >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || grep -Ev '^(\[[0-9]+/[0-9]+\] |-- )' "$log" >&2 || true
  rm -f "$log"
  return "$status"
}

# The drive checker's closing line, which a whole report ends with (see checkdrive's Finding.cpp).
CHECK_SUMMARY_RE='^(All well\.|[0-9]+ errors?, [0-9]+ warnings?\.)$'

# The drive checker's last line after a one-value answer (--app-name, --vid-pid,
# --installer-path; see checkdrive's CrashEnd.h): an answer without it is none, whatever the
# exit code (under Wine a crashed checker can end with 0, its output Wine's crash dump).
CHECK_ANSWER_END='checkdrive: done'

# The last line of a whole --devices listing: whether the camera is there (DeviceListing.cpp).
CHECK_DEVICES_END_RE='^(The camera is|Force is not 1)'

# Prints the answer in a file of the checker's output, without its closing line; fails, printing
# nothing, when the file does not end with that line. Usage: checker_answer FILE
checker_answer() {
  [ "$(tail -n 1 "$1" | tr -d '\r')" = "$CHECK_ANSWER_END" ] || return 1
  sed '$d' "$1" | tr -d '\r'
}

# Exit code of scripts/check-drive when the check could not run: the build failed, Wine or the
# virtual machine failed, or the checker crashed or gave no whole report. The checker's own code
# for a check that did not finish is the same.
CHECK_NOT_RUN=3

# Why a run through with_wine failed, when the virtual machine says so; empty otherwise.
# Usage: vm_failure STATUS
vm_failure() {
  "$root/scripts/can-run-32bit" && return 0
  case $1 in
    124) echo "the virtual machine timed out" ;;
    125) echo "the virtual machine failed" ;;
  esac
}

# 64 for a tree built with the 64-bit toolchain, otherwise 32. Usage: tree_bits BUILD_DIR
tree_bits() {
  if grep -q '^CMAKE_TOOLCHAIN_FILE:.*x86_64' "$1/CMakeCache.txt" 2>/dev/null; then echo 64; else echo 32; fi
}

# The Wine loader for programs of $TOLVA_WINE_BITS bits (32 when unset): Debian's `wine`
# always takes the 32-bit loader when wine32 is installed.
wine_loader() {
  if [ "${TOLVA_WINE_BITS:-32}" = 64 ]; then echo /usr/lib/wine/wine64; else echo wine; fi
}

# Exports the Wine environment of the prefix: quiet unless the caller set WINEDEBUG, and
# without the prompts to install Mono and Gecko. Usage: wine_env PREFIX
wine_env() {
  export WINEPREFIX=$1
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# Starts a persistent wineserver for $WINEPREFIX and makes one trivial run, both with no
# pipes attached: Wine's services would otherwise inherit the caller's pipe and hold it
# open, and every captured run would wait for them. The caller stops it (wineserver -k).
wine_warm_up() {
  # A server that an earlier run left for a few seconds is waited out first: -p refuses to
  # start beside it.
  wineserver -p </dev/null >/dev/null 2>&1 ||
    { timeout 60 wineserver -w && wineserver -p </dev/null >/dev/null 2>&1; } ||
    { echo "Wine's server for $WINEPREFIX could not be started: another one stays running." >&2; return 1; }
  "$(wine_loader)" cmd /c exit </dev/null >/dev/null 2>&1
}

# The Windows name of a Linux path, through drive Z:. Usage: windows_path PATH
windows_path() {
  echo "Z:${1//\//\\}"
}

# Runs the command where 32-bit Wine works: here, or inside the virtual machine (scripts/vm)
# when this kernel cannot run 32-bit code, saying so unless --quiet. There the scratch
# prefixes go under VM_WINE_ROOT and are seeded from the machine's ready prefix; the machine
# sees this project and, when set, the folder TOLVA_VM_SHARE.
# Usage: with_wine [--quiet] VM_WINE_ROOT COMMAND...
with_wine() {
  local quiet=
  if [ "$1" = --quiet ]; then
    quiet=yes
    shift
  fi
  local vm_wine_root=$1
  shift
  if "$root/scripts/can-run-32bit"; then
    "$@"
  else
    [ -n "$quiet" ] || echo "This kernel cannot run 32-bit programs; running under Wine in a virtual machine." >&2
    VM_PASS_ENV="TOLVA_WINE_ROOT TOLVA_WINE_SEED TOLVA_PREFIX_OVERLAY" TOLVA_WINE_ROOT=$vm_wine_root TOLVA_WINE_SEED=/root/.wine \
      TOLVA_PREFIX_OVERLAY=1 \
      "$root/scripts/vm/run" --share "$root" ${TOLVA_VM_SHARE:+--share "$TOLVA_VM_SHARE"} -- "$@"
  fi
}

# Without a display, starts a private Xvfb and exports its DISPLAY; sets xvfb_pid (empty
# when a display was already there). The caller stops it.
start_xvfb() {
  xvfb_pid=
  [ -z "${DISPLAY:-}" ] || return 0
  local fdfile
  fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$fdfile" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -n1 "$fdfile")
  rm -f "$fdfile"
}
