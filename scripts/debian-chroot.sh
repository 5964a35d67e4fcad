# Pieces shared by the scripts that build and test the module in a Debian chroot
# (scripts/emulated-arch.sh, scripts/sid-python.sh). Sourced, not run; bash only.
#
#   chroot_make ROOT SUITE ARCH MIRROR PACKAGE...   debootstrap's minimal base with the packages
#   chroot_run ROOT [VAR=VALUE...] COMMAND...       a command inside, with a clean environment
#   chroot_copy_sources ROOT DIR                    the working tree as git sees it, into DIR
#
# All need root (debootstrap, chroot and mounts, as in CI).

# Makes the chroot ROOT unless it is there already. The tree is made beside it (ROOT.partial)
# and moved in place only once debootstrap succeeded, so a stopped run leaves nothing that looks
# ready. The log stays beside it; on failure its end is shown, with the packages the suite did
# not have when that is why.
chroot_make() {
  local root=$1 suite=$2 arch=$3 mirror=$4 include log
  shift 4
  [ -e "$root/.ks-ready" ] && return 0
  include=$(IFS=,; echo "$*")
  log=$root.debootstrap.log
  mkdir -p "$(dirname "$root")"
  rm -rf "$root.partial"
  # In a mount namespace of its own: what debootstrap mounts in the new tree (/proc, /sys,
  # devices) goes away with it even when it is stopped halfway, before the tree is deleted.
  if ! unshare --mount --propagation private -- \
      debootstrap --arch="$arch" --variant=minbase --include="$include" \
      "$suite" "$root.partial" "$mirror" > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    if grep -q "Couldn't find these debs" "$log"; then
      echo "error: Debian $suite ($mirror) no longer has: $(sed -n "s/.*Couldn't find these debs: //p" "$log")" >&2
    fi
    echo "error: debootstrap of $suite/$arch failed; the whole log is $log" >&2
    return 1
  fi
  rm -rf "$root"
  mv "$root.partial" "$root"
  touch "$root/.ks-ready"
}

# Runs a command in the chroot, in a mount namespace of its own (its /proc and /dev go away
# with it, however it ends) and with a clean environment: nothing of the host's Python, pip or
# compiler settings leaks in. Leading VAR=VALUE words are added to that environment.
chroot_run() {
  local root=$1
  shift
  unshare --mount --propagation private -- sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" "$@"' sh "$root" \
    env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb "$@"
}

# The working tree as git sees it (tracked and new files, nothing ignored), into ROOT/DIR, which
# is emptied first. tar keeps the modification times, so a build tree kept in the chroot
# rebuilds only what changed.
chroot_copy_sources() {
  local root=$1 dir=$2
  rm -rf "${root:?}$dir" && mkdir -p "$root$dir"
  git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' f; do if [ -e "$f" ]; then printf '%s\0' "$f"; fi; done \
    | tar --null -T - -cf - | tar -xf - -C "$root$dir"
}
