#!/usr/bin/env bash
# The boot scene against a loopback server serving the remote data file: the first launch applies
# version 3 and draws the ad account, a second launch with the same version changes nothing, and a
# launch without the server falls back to the cached file.
set -u
kezo="$1"
fail() { echo "FAIL: $*"; exit 1; }
tmp="$(mktemp -d)"
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

cat >"$tmp/remote.json" <<'JSON'
{"Version": 3, "isReview_GG": 1, "banAds": 0, "TimeShowAds_Change": "30",
 "admob_Android_gameID": "ca-app-pub-0000000000000000~1111111111", "admod_android2_enable": true,
 "percentCall": 50, "admob_Android_gameID2": "ca-app-pub-0000000000000000~2222222222"}
JSON

# One-file HTTP server on a free loopback port; it writes the port and every request path.
cat >"$tmp/server.py" <<'PY'
import http.server, sys
body = open(sys.argv[1], "rb").read()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[3], "a") as log:
            log.write(self.path + "\n")
        self.send_response(200 if self.path.startswith("/uc?") else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$tmp/server.py" "$tmp/remote.json" "$tmp/port" "$tmp/requests" &
server_pid=$!
for _ in $(seq 50); do [ -s "$tmp/port" ] && break; sleep 0.1; done
[ -s "$tmp/port" ] || fail "the loopback server did not start"
url="http://127.0.0.1:$(cat "$tmp/port")/uc"

run() {  # run LOGFILE URL
    "$kezo" --headless --scene Boot --frames 240 --data-dir "$tmp/data" --remote-url "$2" --log "$1" >/dev/null 2>&1
}

run "$tmp/first.log" "$url" || fail "the first launch exited $?"
grep -qF "[Data] Version 0 -> 3: cập nhật data cho người chơi" "$tmp/first.log" || fail "no version line on the first launch"
grep -qE "\[Data\] Android: dùng Admob [12]$" "$tmp/first.log" || fail "no account line on the first launch"
grep -qF "Constants.isReview = True" "$tmp/first.log" || fail "review mode of the file was not applied"
grep -qF "/uc?export=download&id=" "$tmp/requests" || fail "the request lacks the download query"

run "$tmp/second.log" "$url" || fail "the second launch exited $?"
grep -qF "[Data] Version" "$tmp/second.log" && fail "an equal version was applied again"
grep -qF "dùng Admob" "$tmp/second.log" && fail "the sticky account was drawn again"

kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
run "$tmp/offline.log" "$url" || fail "the offline launch exited $?"
grep -qF "[Data] Không tải được data (ConnectionError" "$tmp/offline.log" || fail "no fall-back warning offline"
grep -qF "Constants.isReview = True" "$tmp/offline.log" || fail "the cached file did not decide review mode"
echo "ok"
