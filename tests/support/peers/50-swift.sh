# Sourced by test.sh: starts OpenStack Swift (proxy with tempauth over HTTPS with the test CA's certificate, account,
# container and object servers, one replica, memcached for the tokens) on loopback, and in front of it the small
# shim that answers what Swift lacks of Rackspace Cloud Files: the CDN management interface.
# shellcheck source=tests/support/peer-ready.sh
source "$root/tests/support/peer-ready.sh"
swift_folder="$peer_folder/swift"
mkdir -p "$swift_folder/devices/d1"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The rings name the servers' ports, so each run builds its own: a run beside another takes ports of its own.
swift_ports="$(free_port) $(free_port) $(free_port)"
/usr/bin/python3 - "$swift_folder" $swift_ports <<'PYTHON'
import os, sys
from swift.common.ring import RingBuilder
folder, ports = sys.argv[1], [int(p) for p in sys.argv[2:]]
for name, port in zip(("account", "container", "object"), ports):
    builder = RingBuilder(10, 1, 1)
    builder.add_dev({"id": 0, "region": 1, "zone": 1, "ip": "127.0.0.1", "port": port, "device": "d1",
                     "weight": 100, "meta": ""})
    builder.rebalance()
    builder.get_ring().save(os.path.join(folder, name + ".ring.gz"))
PYTHON
read -r swift_account_port swift_container_port swift_object_port <<<"$swift_ports"
FW_TEST_SWIFT_PORT=$(free_port)
swift_memcached_port=$(free_port)

cat >"$swift_folder/swift.conf" <<CONF
[swift-hash]
swift_hash_path_suffix = ferrywing-tests
[storage-policy:0]
name = Policy-0
default = yes
CONF
backend_conf() {  # name, port, app
  cat >"$swift_folder/$1-server.conf" <<CONF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $2
workers = 1
user = $(id -un)
swift_dir = $swift_folder
devices = $swift_folder/devices
mount_check = false
disable_fallocate = true
log_level = WARNING
[pipeline:main]
pipeline = $1-server
[app:$1-server]
use = egg:swift#$1
CONF
}
backend_conf account "$swift_account_port"
backend_conf container "$swift_container_port"
backend_conf object "$swift_object_port"
cat >"$swift_folder/proxy-server.conf" <<CONF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $FW_TEST_SWIFT_PORT
workers = 1
user = $(id -un)
swift_dir = $swift_folder
cert_file = $FW_TEST_TLS_CERT
key_file = $FW_TEST_TLS_KEY
log_level = WARNING
[pipeline:main]
pipeline = catch_errors healthcheck cache tempauth container-quotas proxy-server
[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
[filter:catch_errors]
use = egg:swift#catch_errors
[filter:healthcheck]
use = egg:swift#healthcheck
[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:$swift_memcached_port
[filter:container-quotas]
use = egg:swift#container_quotas
[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = testing .admin
CONF

memcached -l 127.0.0.1 -p "$swift_memcached_port" -U 0 -u "$(id -un)" >"$swift_folder/memcached.log" 2>&1 &
cleanups+=("kill $!")
for server in account container object proxy; do
  "swift-$server-server" "$swift_folder/$server-server.conf" -v >"$swift_folder/$server.log" 2>&1 &
  cleanups+=("kill $!")
done
FW_TEST_SWIFT_SHIM_PORT=$(free_port)
/usr/bin/python3 "$root/tests/support/peers/swift-cdn-shim.py" "$FW_TEST_SWIFT_SHIM_PORT" "$FW_TEST_SWIFT_PORT" \
  "$FW_TEST_TLS_CERT" "$FW_TEST_TLS_KEY" "$FW_TEST_TLS_CA" >"$swift_folder/shim.log" 2>&1 &
swift_shim_pid=$!
cleanups+=("kill $swift_shim_pid")

swift_ready() {
  curl -sf --cacert "$FW_TEST_TLS_CA" "https://127.0.0.1:$FW_TEST_SWIFT_PORT/healthcheck" >/dev/null &&
    curl -sf --cacert "$FW_TEST_TLS_CA" -H 'X-Auth-User: test:tester' -H 'X-Auth-Key: testing' \
      "https://127.0.0.1:$FW_TEST_SWIFT_SHIM_PORT/v1.0" >/dev/null
}
peer_ready "$swift_shim_pid" swift_ready || true
if ! swift_ready; then
  echo "Swift did not start:" >&2
  tail -n 20 "$swift_folder"/*.log >&2
  return 1
fi
export FW_TEST_SWIFT_PORT FW_TEST_SWIFT_SHIM_PORT
