# Sourced by the scripts that run Windows programs under Wine. Chooses which
# Windows build or builds they run, by what this machine can execute, not by
# which files exist: some kernels refuse every 32-bit program, and Wine's
# 32-bit loader can then never start by itself. There the win32 build runs
# through user-mode emulation (scripts/i386-emulation.sh), which the Python
# runners enter themselves for a win32 build (tests/wine/harness/emulation.py);
# only where even that cannot work does the win64 build run alone.
#   BATHYRA_WINE_ARCH=win32 or win64 forces that one build; the forced win64
#   path never executes the 32-bit loader, not even to probe it.
# Sets wine_builds (win32 first: the one we ship) and wine_builds_line, the
# one line that says which builds run and how.

wine32_loader=/usr/lib/wine/wine

# Whether a 32-bit program runs here: the 32-bit Wine loader itself is run.
# Its answer, or the system's refusal, goes to wine32_probe_answer.
probe_32bit() {
  if [ ! -x "$wine32_loader" ]; then
    wine32_probe_answer="$wine32_loader is not installed"
    return 1
  fi
  local answer status=0
  answer=$("$wine32_loader" --version 2>&1) || status=$?
  wine32_probe_answer=${answer%%$'\n'*}
  [ "$status" -eq 0 ] || { wine32_probe_answer="$wine32_loader: ${wine32_probe_answer##*: }, exit $status"; return 1; }
}

# Whether the win32 build can run, natively or through the emulation; says
# how in win32_how, or why not in win32_why_not.
win32_runs() {
  if probe_32bit; then
    win32_how="natively, since 32-bit programs run here ($wine32_loader --version: $wine32_probe_answer)"
    return 0
  fi
  local emulation
  if emulation=$(bash "$root/scripts/i386-emulation.sh" check 2>&1); then
    win32_how="through user-mode emulation, since this kernel cannot run 32-bit programs ($wine32_probe_answer; ${emulation##*$'\n'})"
    return 0
  fi
  win32_why_not="this machine cannot run 32-bit programs ($wine32_probe_answer), nor emulate them (${emulation##*$'\n'})"
  return 1
}

choose_wine_builds() {
  case ${BATHYRA_WINE_ARCH:-} in
    win32)
      if ! win32_runs; then
        echo "BATHYRA_WINE_ARCH=win32, but $win32_why_not" >&2
        return 1
      fi
      wine_builds=(win32)
      wine_builds_line="Wine runs the win32 build only, forced by BATHYRA_WINE_ARCH: $win32_how"
      return 0 ;;
    win64)
      wine_builds=(win64)
      wine_builds_line="Wine runs the win64 build only: forced by BATHYRA_WINE_ARCH"
      return 0 ;;
    '') ;;
    *)
      echo "BATHYRA_WINE_ARCH must be win32 or win64, not '$BATHYRA_WINE_ARCH'" >&2
      return 1 ;;
  esac
  if win32_runs; then
    wine_builds=(win32 win64)
    wine_builds_line="Wine runs the win32 build (the one shipped) $win32_how, and the win64 build"
  else
    wine_builds=(win64)
    wine_builds_line="Wine runs the win64 build only: $win32_why_not"
  fi
}

# The toolchain file of a Windows build.
toolchain_of() {
  case $1 in
    win32) echo "$root/cmake/mingw-i686.cmake" ;;
    win64) echo "$root/cmake/mingw-x86_64.cmake" ;;
  esac
}
