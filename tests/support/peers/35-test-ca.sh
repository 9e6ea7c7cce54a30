# Sourced by test.sh: a throw-away certificate authority that only the test runs trust, and one server certificate
# from it for every HTTPS peer (Azurite, the fake B2 server, the fake product cloud, the TLS relay to s3rver) under
# the service host names the tests map to loopback; *.blob.localhost is the Azure host suffix of the real programs'
# tests, which curl sends to loopback by itself.
test_ca_folder="$peer_folder/test-ca"
mkdir -p "$test_ca_folder"
(
  cd "$test_ca_folder" || exit 1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ferrywing test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
    -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
  names="DNS:localhost,IP:127.0.0.1,DNS:*.backblazeb2.com,DNS:*.blob.core.windows.net,DNS:*.blob.localhost"
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$names,DNS:*.amazonaws.com" >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
    -out server.pem 2>/dev/null
)
if [ ! -s "$test_ca_folder/server.pem" ]; then
  echo "the test certificate authority could not be made" >&2
  return 1
fi
export FW_TEST_TLS_CA="$test_ca_folder/ca.pem" FW_TEST_TLS_CERT="$test_ca_folder/server.pem" \
  FW_TEST_TLS_KEY="$test_ca_folder/server.key"
