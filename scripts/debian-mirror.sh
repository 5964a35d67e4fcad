#!/usr/bin/env bash
# Prints the Debian mirror to fetch from: KS_DEBIAN_MIRROR when set, else the one the machine's
# apt sources name, read as apt reads them (Dir::Etc::SourceList, then the *.list and *.sources
# files of Dir::Etc::SourceParts in order of name):
#
#   scripts/debian-mirror.sh [APT_ETC_DIR]     (default /etc/apt)
#
# The first URI of an enabled entry (one-line `deb URI SUITE ...` or deb822 `URIs:` with
# `Suites:`) one of whose suites is of the main archive: a release name or alias of Debian
# (stable, sid, bookworm, this machine's own codename, ...), with -updates, -backports or
# -proposed-updates after it or not. The security archive (-security) and other archives are
# passed over. The mirror may be a closed network's or a local cache: whatever apt uses here.
# Fails with a message when there is none. Used by scripts/cpython-source.sh,
# scripts/emulated-arch.sh and scripts/sid-python.sh.
set -euo pipefail

if [ -n "${KS_DEBIAN_MIRROR:-}" ]; then
  echo "${KS_DEBIAN_MIRROR%/}"
  exit 0
fi
etc=${1:-/etc/apt}

# Debian's release names and aliases, and the machine's own codename (a newer release than this
# list knows).
codename=$(. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}" || true)
releases="stable testing unstable oldstable oldoldstable sid experimental buster bullseye bookworm
trixie forky duke $codename"

# The glob gives the parts in order of name (bytes, as apt sorts them).
export LC_ALL=C
files=()
[ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
for f in "$etc"/sources.list.d/*; do
  case $f in *.list|*.sources) [ -f "$f" ] && files+=("$f") ;; esac
done

mirror=
if [ ${#files[@]} -gt 0 ]; then
  mirror=$(awk -v releases="$releases" '
    BEGIN { n = split(releases, r, /[ \t\n]+/); for (i = 1; i <= n; i++) if (r[i] != "") main[r[i]] = 1 }
    # bookworm-security is not a name of the list: the security archive is passed over.
    function main_suite(s) {
      sub(/\/$/, "", s)
      sub(/-(updates|backports|proposed-updates)$/, "", s)
      return s in main
    }
    # The first one found is printed; a CD-ROM is no mirror.
    function found(uri) {
      if (done || uri == "" || uri ~ /^cdrom:/) return
      sub(/\/+$/, "", uri); print uri; done = 1
    }
    # deb822 stanzas (*.sources): fields until a blank line, # comments.
    function stanza_end(   i, ns, s, u) {
      if (uris != "" && enabled != "no") {
        ns = split(suites, s, /[ \t]+/)
        for (i = 1; i <= ns; i++) if (main_suite(s[i])) { split(uris, u, /[ \t]+/); found(u[1]) }
      }
      uris = suites = field = ""; enabled = "yes"
    }
    done { exit }
    FNR == 1 { if (deb822) stanza_end(); deb822 = FILENAME ~ /\.sources$/; enabled = "yes" }
    deb822 {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { stanza_end(); next }
      value = $0
      if ($0 !~ /^[ \t]/) { field = tolower($0); sub(/:.*/, "", field); sub(/^[^:]*:/, "", value) }
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "uris") uris = uris " " value
      else if (field == "suites") suites = suites " " value
      else if (field == "enabled") enabled = tolower(value)
      sub(/^ +/, "", uris); sub(/^ +/, "", suites)
      next
    }
    {  # one-line format: deb [options] URI SUITE COMPONENT...
      line = $0
      sub(/#.*/, "", line)
      i = index(line, "["); j = index(line, "]")
      if (i && j > i) line = substr(line, 1, i - 1) " " substr(line, j + 1)
      nw = split(line, w, /[ \t]+/)
      k = (w[1] == "") ? 2 : 1
      if ((w[k] == "deb" || w[k] == "deb-src") && main_suite(w[k + 2])) found(w[k + 1])
    }
    END { if (deb822) stanza_end() }
  ' "${files[@]}")
fi

if [ -z "$mirror" ]; then
  echo "error: no Debian mirror found in the apt sources under $etc (an entry of Debian's main" \
       "archive, such as 'deb URI bookworm main'); set KS_DEBIAN_MIRROR to the mirror's URI" >&2
  exit 1
fi
echo "$mirror"
