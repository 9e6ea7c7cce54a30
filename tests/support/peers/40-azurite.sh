# Sourced by test.sh: starts Azurite's Blob service (an Azure Storage emulator that checks shared access signatures
# and Content-MD5) on loopback over HTTPS with the test CA's certificate, for one storage account of the tests. It
# holds blobs in memory, up to FW_TEST_AZURE_MEMORY_MIB (2048 unless set); deleted ones are freed only minutes later.
# shellcheck source=tests/support/node-packages.sh
source "$root/tests/support/node-packages.sh"
# shellcheck source=tests/support/peer-ready.sh
source "$root/tests/support/peer-ready.sh"
azurite_folder="$peer_folder/azurite"
mkdir -p "$azurite_folder"
FW_TEST_AZURE_ACCOUNT=ferrywingtest
FW_TEST_AZURE_KEY=$(head -c 32 /dev/urandom | base64)
FW_TEST_AZURE_PORT=$(python3 -c \
  'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
AZURITE_ACCOUNTS="$FW_TEST_AZURE_ACCOUNT:$FW_TEST_AZURE_KEY" "$test_node" \
  "$test_packages/node_modules/azurite/dist/src/blob/main.js" \
  --blobHost 127.0.0.1 --blobPort "$FW_TEST_AZURE_PORT" --cert "$FW_TEST_TLS_CERT" --key "$FW_TEST_TLS_KEY" \
  --inMemoryPersistence --disableTelemetry --extentMemoryLimit "${FW_TEST_AZURE_MEMORY_MIB:-2048}" \
  >"$azurite_folder/log" 2>&1 &
azurite_pid=$!
cleanups+=("kill $azurite_pid")

peer_ready "$azurite_pid" grep -q 'successfully listens' "$azurite_folder/log" || true
if ! grep -q 'successfully listens' "$azurite_folder/log"; then
  echo "Azurite did not start:" >&2
  cat "$azurite_folder/log" >&2
  return 1
fi
export FW_TEST_AZURE_ACCOUNT FW_TEST_AZURE_KEY FW_TEST_AZURE_PORT
