# Sourced by test.sh: a private D-Bus session bus for every test, with GNOME Keyring on it as the Secret Service.
# The keyring lives in the scratch folder and its login collection is unlocked with a throw-away password.

keyring_folder="$peer_folder/keyring"
mkdir -p "$keyring_folder/data" "$keyring_folder/control"
chmod 700 "$keyring_folder" "$keyring_folder/control"

# Output goes to a file: a daemon holding the caller's stdout open would keep a CI step from ending.
dbus-daemon --session --fork --nosyslog --address="unix:path=$keyring_folder/bus" \
  --print-address=1 --print-pid=1 </dev/null >"$keyring_folder/bus.info"
mapfile -t keyring_bus_info <"$keyring_folder/bus.info"
export DBUS_SESSION_BUS_ADDRESS=${keyring_bus_info[0]}
cleanups+=("kill ${keyring_bus_info[1]}")

# --unlock starts the daemon and creates the login keyring, unlocked with the password from stdin, as the default
# collection; --start then brings up the secrets component on the bus.
keyring_daemon() {
  HOME="$keyring_folder" XDG_DATA_HOME="$keyring_folder/data" gnome-keyring-daemon --components=secrets \
    --control-directory="$keyring_folder/control" "$@" >/dev/null 2>>"$keyring_folder/daemon.log"
}
printf '%s' "ferrywing-test" | keyring_daemon --unlock
keyring_daemon --start </dev/null
keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')
cleanups+=("kill $keyring_pid")
export FW_TEST_SECRET_SERVICE=1
