#!/usr/bin/env bash
# Runs a command against a private print server: a CUPS daemon of its own
# (own configuration, spool and socket under a temporary folder) so the tests
# neither need nor disturb the machine's print service. The command sees the
# server through CUPS_SERVER and its folder through TAVRIN_CUPS_DIR.
#
# Test printers: lpadmin -p NAME -v "$TAVRIN_PDF_SINK_URI" -P "$TAVRIN_PDF_SINK_PPD"
# keeps every job's PDF, as the print system received it, in $TAVRIN_CUPS_DIR/out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd_bin" ] || { echo "with_cups: cupsd not installed" >&2; exit 1; }

dir=$(mktemp -d /tmp/tavrin-cups.XXXXXX)
chmod 755 "$dir"
mkdir -p "$dir"/{root,spool,spool/tmp,cache,state,log,out,bin/backend}
chmod 1777 "$dir/out"
chmod 710 "$dir/spool"; chmod 1770 "$dir/spool/tmp"
chgrp lp "$dir/spool" "$dir/spool/tmp" 2>/dev/null || true
socket="$dir/cups.sock"

# The system's filters and backends, plus the test backend.
system_bin=/usr/lib/cups
for part in "$system_bin"/*; do
  [ "$(basename "$part")" = backend ] || ln -s "$part" "$dir/bin/"
done
for backend in "$system_bin"/backend/*; do ln -s "$backend" "$dir/bin/backend/"; done
install -m 755 "$here/pdf-sink" "$dir/bin/backend/pdf-sink"

cat >"$dir/root/cupsd.conf" <<CONF
Listen $socket
LogLevel ${TAVRIN_CUPS_LOGLEVEL:-warn}
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/root/cups-files.conf" <<CONF
ServerRoot $dir/root
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
# Its list of queues, which the daemon otherwise writes over the machine's.
Printcap $dir/printcap
Sandboxing Relaxed
CONF

"$cupsd_bin" -f -c "$dir/root/cupsd.conf" -s "$dir/root/cups-files.conf" &
cupsd_pid=$!
cleanup() {
  kill "$cupsd_pid" 2>/dev/null || true
  wait "$cupsd_pid" 2>/dev/null || true
  [ -n "${TAVRIN_CUPS_KEEP:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT

export CUPS_SERVER="$socket"
# Clients read no settings of the machine or the user (a default printer in
# lpoptions, say), and programs keep their data in the temporary folder.
export CUPS_SERVERROOT="$dir/root"
mkdir -p "$dir/home"
export HOME="$dir/home"
export TAVRIN_CUPS_DIR="$dir"
export TAVRIN_PDF_SINK_URI="pdf-sink:$dir/out"
export TAVRIN_PDF_SINK_PPD="$here/pdf_sink.ppd"
for _ in $(seq 100); do
  lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
lpstat -r >/dev/null 2>&1 || { echo "with_cups: cupsd did not start" >&2; cat "$dir/log/error_log" >&2 || true; exit 1; }
"$@"
