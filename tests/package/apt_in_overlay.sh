#!/usr/bin/env bash
# Installs a package with apt-get and removes it again, on overlays of /usr,
# /etc and /var: run it under `unshare --mount` (private propagation), so the
# machine itself is left as it was. Without network (the sandbox)
# apt-get must find every dependency installed already. Checks that the
# program lands on PATH, that the desktop's handler cache names our entry for
# corvela: links, and that removing the package leaves /usr as it was.
#   apt_in_overlay.sh <package file> <scratch folder>
set -euo pipefail
deb="$1" work="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

for dir in usr etc var; do
  mkdir -p "$work/$dir.upper" "$work/$dir.work"
  mount -t overlay overlay \
    -o "lowerdir=/$dir,upperdir=$work/$dir.upper,workdir=$work/$dir.work" "/$dir" ||
    fail "cannot lay an overlay on /$dir"
done
# Never install for real.
for dir in usr etc var; do
  [[ "$(findmnt -n -o FSTYPE --target "/$dir")" == overlay ]] || fail "/$dir is not an overlay"
done

list_usr() { find /usr -xdev | LC_ALL=C sort; }
list_usr >"$work/usr.before"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$deb" >"$work/install.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$work/install.log")"
[[ "$(command -v tavrin)" == /usr/bin/tavrin ]] || fail "tavrin is not on PATH"
grep -q '^x-scheme-handler/corvela=.*corvela\.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "the desktop's handler cache does not name corvela.desktop"
apt-get remove -y tavrin >"$work/remove.log" 2>&1 || fail "apt-get remove: $(tail -n 20 "$work/remove.log")"
list_usr >"$work/usr.after"
diff "$work/usr.before" "$work/usr.after" >&2 || fail "removal left /usr changed"
echo "apt-get install and remove: ok"
