#!/usr/bin/env bash
# torv-cli against torv-sim through a serial device server: ser2net on two
# loopback ports (raw tcp:// and telnet rfc2217://) in front of the simulator's
# pty. What a network line must give is what the pty gives; what it must not
# do is hang. Every torv-cli run is bounded by `timeout`.
# usage: cli_through_ser2net.sh TORV_CLI TORV_SIM SOURCE_DIR GROUP
#   GROUP: read | bustest | baud | blink | refusals
set -u
cli=$1 sim=$2 source_dir=$3 group=$4
source "$source_dir/tests/support/ser2net.sh"
work=$(mktemp -d /tmp/torv-net-XXXXXX)
simpid="" listener="" failed=0
trap 'ser2net_stop; [ -n "$simpid" ] && kill $simpid 2>/dev/null; [ -n "$listener" ] && kill $listener 2>/dev/null;
      wait 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*"; failed=1; }
# torv-sim with the given arguments, linked as COM1 here; $pty is its pty.
serve() {
  "$sim" --trace "$@" > sim.log 2>&1 &
  simpid=$!
  for _ in $(seq 100); do grep -q '^ready' sim.log && break; sleep 0.05; done
  grep -q '^ready' sim.log || { cat sim.log; echo "FAIL: the simulator did not start"; exit 1; }
  pty=$(readlink -f COM1)
}
# Runs torv-cli, at most LIMIT seconds (a hang is exit 124); its status in $rc,
# its output in out and err. ser2net lets one client have the line at a time:
# the previous run's connection is gone before the next begins.
run_within() {
  local limit=$1
  shift
  [ -z "$ser2net_pid" ] || ser2net_idle || exit 1
  timeout "$limit" "$cli" "$@" > out 2> err
  rc=$?
}
run() { run_within 120 "$@"; }
expect() { # STATUS DESCRIPTION
  [ "$rc" -eq "$1" ] || { fail "$2: exit $rc, expected $1"; cat err; }
}
mark() { wc -l < sim.log; }
# Requests to ADDRESS received since line MARK, as "r START/COUNT" or "w REGISTER".
frames() {
  tail -n +$(($1 + 1)) sim.log | awk -v a="$2" '$3 == "in" && $4 == a {
    printf "%s ", ($5 == "03" ? "r " $7 "/" $9 : "w " $7) }'
}
block="r 60/08 r 68/08 r 70/08 r 78/08 r A0/08 r 80/08 r 88/08 r 90/08 r 98/08 "
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# The drying log's status column of a run, one word a round.
statuses() { cut -d, -f17 "$1"/*.csv | tr -d '\r' | tail -n +2 | tr '\n' ' '; }

case $group in
read)
  # Values that stand still, so three reads of one controller must agree.
  serve --address 1 --address 2 --address 3 --still
  ser2net_start "$pty" || exit 1
  for line in pty tcp rfc2217; do
    case $line in
      pty) port=$work/COM1 ;;
      tcp) port=$ser2net_tcp ;;
      rfc2217) port=$ser2net_rfc2217 ;;
    esac
    m=$(mark); run --port "$port" read 1 --json
    expect 0 "read 1 --json over $line"
    # All but the moment of the read.
    python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); d["measurements"].pop("time")
print(json.dumps(d, sort_keys=True, indent=1))' out > read-$line.json || fail "read over $line: $(cat out)"
    [ "$(frames "$m" 01)" = "$block" ] || fail "read over $line sent $(frames "$m" 01)"
  done
  grep -q '"address": 1,' read-pty.json || fail "the pty's read: $(cat read-pty.json)"
  for line in tcp rfc2217; do
    cmp -s read-pty.json read-$line.json || fail "read over $line differs from the pty's: $(diff read-pty.json read-$line.json)"
  done

  # A parameter set restored to 1 over the pty, to 2 over tcp:// and to 3 over
  # rfc2217://: the same writes and read-backs, the same report, and each
  # controller holds the set afterwards (read on the pty).
  cat > edited.json <<'EOF'
{ "format": "torv-lcd-parameters", "version": 1,
  "parameters": { "SetTemperature": 72, "HumidifyPause": "2:00", "AlarmBuzzer": false },
  "programme": [ {}, {}, { "hours": 5, "temperature": 75, "difference": 15 }, {}, {}, {}, {}, {}, {}, {} ] }
EOF
  for target in "1 $work/COM1" "2 $ser2net_tcp" "3 $ser2net_rfc2217"; do
    read -r a port <<<"$target"
    m=$(mark); run --port "$port" restore edited.json "$a"
    expect 0 "restore to $a over $port"
    sed "s/komora $a:/komora N:/" out > restore-$a
    frames "$m" 0$a > restore-frames-$a
  done
  grep -qx 'komora N: zestaw w module: tak' restore-1 && grep -q 'HumidifyPause: 1:00 → 2:00' restore-1 \
    || fail "restore over the pty: $(cat restore-1)"
  [[ "$(cat restore-frames-1)" == "$block"*w* ]] || fail "restore over the pty wrote nothing: $(cat restore-frames-1)"
  for a in 2 3; do
    cmp -s restore-1 restore-$a || fail "restore to $a: $(cat restore-$a), over the pty: $(cat restore-1)"
    cmp -s restore-frames-1 restore-frames-$a || fail "restore to $a sent $(cat restore-frames-$a)"
  done
  ser2net_idle || exit 1
  for a in 1 2 3; do
    run --port "$work/COM1" read $a --json
    grep -q '"SetTemperature": 72' out || fail "controller $a does not hold the restored set: $(cat out)"
  done

  # The systemd template's command line with its example settings, the line
  # and the files pointed here: serve runs its rounds over the network line.
  printf '{"format": "torv-lcd-chambers", "version": 1, "chambers": [{"address": 1}, {"address": 2}]}' > komory.json
  mkdir credentials && echo secret > credentials/mqtt-password
  command=$(sed -n '/^ExecStart=/,/[^\\]$/p' "$source_dir/packaging/examples/torv-cli-serve@.service" |
    sed -e 's/^ExecStart=//' -e 's/\\$//' | tr '\n' ' ')
  ( set -a
    source "$source_dir/packaging/examples/serve-hala1.env"
    PORT=$ser2net_rfc2217 CHAMBERS=$work/komory.json CREDENTIALS_DIRECTORY=$work/credentials EVERY=1
    MQTT="mqtt://torv@127.0.0.1:$(free_port)" METRICS="127.0.0.1:$(free_port)"
    eval "set -- $command"
    shift # the program, /usr/bin/torv-cli there
    ser2net_idle && timeout 60 "$cli" "$@" --count 2 --dir logs > out 2> err ) ; rc=$?
  expect 0 "serve as the template runs it"
  [ "$(cat logs/komora-00[12]-*.csv | grep -c ',ok')" -eq 6 ] || fail "the template's serve logged: $(cat logs/*.csv)"
  ;;
bustest)
  serve --address 3 --address 12 --baud 19200
  ser2net_start "$pty" 19200n81 || exit 1
  for port in "$ser2net_tcp" "$ser2net_rfc2217"; do
    m=$(mark); run_within 150 --port "$port" --baud 19200 bustest --json
    expect 0 "bustest over $port"
    [ "$(cat out)" = '{"found": [3, 12]}' ] || fail "bustest over $port printed $(cat out)"
    probes=$(tail -n +$((m + 1)) sim.log | grep -c ' in  .. 03 00 60 00 02')
    [ "$probes" -eq 250 ] || fail "over $port: $probes probes instead of one at each of 1..250"
  done
  ;;
baud)
  # Controllers at 19200 b/s, which ignore a frame sent at any other speed (the
  # pty's speed is what ser2net set on it), behind a server whose line is 9600.
  serve --address 1 --baud 19200 --still
  ser2net_start "$pty" 9600n81 || exit 1
  while read -r status port baud what; do
    m=$(mark); run_within 60 --port "$(eval echo "$port")" --baud "$baud" read 1 --json
    expect "$status" "$what"
    [ "$(frames "$m" 01)" != "" ] || fail "$what: the request did not reach the line"
    # The simulator says at which speed the pty was when a frame came garbled.
    garbled=$(tail -n +$((m + 1)) sim.log | grep -c 'garbled at 9600 baud')
    if [ "$status" -eq 0 ]; then
      grep -q '"baudCode": 1' out && [ "$garbled" -eq 0 ] || fail "$what: $(cat out), $garbled frames garbled"
    else
      [ "$garbled" -ge 1 ] || fail "$what: no frame came garbled at 9600 b/s"
    fi
  done <<'EOF'
1 $ser2net_tcp      19200  a transparent server keeps its own 9600 b/s whatever the tool is set to
0 $ser2net_rfc2217  19200  rfc2217 sets the server's line to 19200 b/s
1 $ser2net_rfc2217  9600   rfc2217 sets the server's line to 9600 b/s
0 $ser2net_rfc2217  19200  rfc2217 sets 19200 b/s again on the next connection
EOF
  ;;
blink)
  # The server goes away for about three rounds and comes back on the same
  # port: the rounds go on, failed while it is away, logged again after.
  serve --address 1
  ser2net_start "$pty" || exit 1
  for line in tcp rfc2217; do
    port=$ser2net_tcp
    [ $line = rfc2217 ] && port=$ser2net_rfc2217
    ser2net_idle || exit 1
    timeout 120 "$cli" --port "$port" log 1 --every 1 --count 16 --dir logs-$line > out-$line 2> err-$line &
    logger=$!
    # The block read and two scans logged, then the server stops.
    for _ in $(seq 300); do [ "$(cat logs-$line/*.csv 2>/dev/null | wc -l)" -ge 4 ] && break; sleep 0.05; done
    ser2net_stop
    for _ in $(seq 300); do [ "$(statuses logs-$line | grep -o failed | wc -l)" -ge 3 ] && break; sleep 0.05; done
    ser2net_start "$pty" || exit 1
    wait $logger; rc=$?
    expect 1 "log over $line with the server away for a while (a chamber failed, ended by --count)"
    [ "$(cut -d, -f17 logs-$line/*.csv | tail -n +2 | wc -l)" -eq 17 ] \
      || fail "over $line: not the block read and 16 rounds: $(cat logs-$line/*.csv)"
    [ "$(statuses logs-$line | tr ' ' '\n' | grep -v '^$' | uniq | tr '\n' ' ')" = "ok failed ok " ] \
      || fail "over $line the rounds logged $(statuses logs-$line)"
    grep -q 'komora 1: answers again' err-$line || fail "over $line the chamber's return is not told: $(cat err-$line)"
  done
  ;;
refusals)
  # A listener that takes connections and never answers, saying each one it took.
  python3 -u -c '
import socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(8)
print("port", s.getsockname()[1])
held = []
while True:
    c, _ = s.accept(); held.append(c); print("accepted")' > listener.log 2>&1 &
  listener=$!
  for _ in $(seq 100); do grep -q '^port' listener.log && break; sleep 0.05; done
  mute=$(sed -n 's/^port //p' listener.log)
  [ -n "$mute" ] || { cat listener.log; echo "FAIL: the listener did not start"; exit 1; }
  refused=$(free_port)
  # A server that takes the connection and never answers: over tcp:// a silent
  # line; over rfc2217:// the line settings are never confirmed, which bounds
  # the open. Bad URLs are refused before any connection: pointed at the
  # listener, it takes none.
  while read -r status message url; do
    url=$(eval echo "$url") message=$(eval echo "$message")
    accepted=$(grep -c accepted listener.log)
    run_within 60 --port "$url" read 1
    expect "$status" "--port $url"
    grep -q -- "$message" err || fail "--port $url: stderr lacks '$message': $(cat err)"
    [ ! -s out ] || fail "--port $url printed a result: $(cat out)"
    if [ "$status" -eq 2 ]; then
      [ "$(grep -c accepted listener.log)" -eq "$accepted" ] || fail "--port $url connected before refusing"
    fi
  done <<'EOF'
1 komora.1:.Brak.komunikacji                                       tcp://127.0.0.1:$mute
3 rfc2217://127.0.0.1:$mute.cannot.be.opened:.*did.not.confirm    rfc2217://127.0.0.1:$mute
3 tcp://127.0.0.1:$refused.cannot.be.opened:.Connection.refused    tcp://127.0.0.1:$refused
3 tcp://.::1.:$refused.cannot.be.opened:.Connection.refused        tcp://[::1]:$refused
3 nohost.invalid:4001.cannot.be.opened:.nohost.invalid:.           tcp://nohost.invalid:4001
2 --port.tcp://127.0.0.1:.no.port                                  tcp://127.0.0.1
2 port..0..is.not.1..65535                                         tcp://127.0.0.1:0
2 port..65536..is.not.1..65535                                     tcp://127.0.0.1:65536
2 unknown.scheme..udp.                                             udp://127.0.0.1:$mute
2 user.or.password                                                 tcp://torv:secret@127.0.0.1:$mute
2 a.path                                                           tcp://127.0.0.1:$mute/line
2 a.path                                                           rfc2217://127.0.0.1:$mute/
2 no.host                                                          tcp://:$mute
EOF
  # The never-answering server was reached (the silent rows are no refusal).
  [ "$(grep -c accepted listener.log)" -ge 2 ] || fail "the listener took no connection: $(cat listener.log)"
  ;;
*) echo "unknown group $group"; exit 2 ;;
esac
[ $failed -eq 0 ] && echo "$group: all checks passed"
exit $failed
