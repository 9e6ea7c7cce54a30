# Sourced by test.sh: OpenSSH servers on loopback for the SSH tests, with a throw-away host key, a test user and
# client keys. One server offers every method, one only keyboard-interactive, one only public keys, one no SFTP.
# Needs root (a local user account and sshd's privilege separation); without it the SSH suites fail.

if [ "$(id -u)" -ne 0 ] || [ ! -x /usr/sbin/sshd ]; then
  echo "30-sshd.sh: needs root and /usr/sbin/sshd; the suites that need the SSH peer will fail" >&2
  return 0
fi

ssh_key_pass_phrase=fw-test-pass-phrase

# The user's files live outside the 0700 peer folder: sshd and sftp-server read them as that user.
ssh_folder=$(mktemp -d /tmp/ferrywing-sshd-XXXXXX)
chmod 755 "$ssh_folder"
cleanups+=("rm -rf '$ssh_folder'")

# A user of this run only, with a random password, removed again at the end: runs side by side do not meet, and
# no account with a known password outlives the tests.
ssh_suffix=${ssh_folder##*-}
ssh_user=fwtest-${ssh_suffix,,}
ssh_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
id -u "$ssh_user" >/dev/null 2>&1 ||
  useradd --no-create-home --home-dir "$ssh_folder/home" --shell /bin/sh "$ssh_user"
cleanups+=("userdel --force '$ssh_user'")
echo "$ssh_user:$ssh_password" | chpasswd
mkdir -p "$ssh_folder/home"
chown "$ssh_user:" "$ssh_folder/home"

ssh-keygen -q -t ed25519 -N '' -C ferrywing-test-host -f "$ssh_folder/host_ed25519"
ssh-keygen -q -t rsa -b 3072 -N '' -C ferrywing-test-host-rsa -f "$ssh_folder/host_rsa"
ssh-keygen -q -t ed25519 -N '' -C ferrywing-test -f "$ssh_folder/id_ed25519"
ssh-keygen -q -t ed25519 -N "$ssh_key_pass_phrase" -C ferrywing-test-pass -f "$ssh_folder/id_ed25519_pass"
# Other key types and formats (OpenSSH's own and PEM), to show which ones work with the client library. The server
# refuses DSA keys although they are authorized.
ssh-keygen -q -t ecdsa -N '' -C ferrywing-test-ecdsa -f "$ssh_folder/id_ecdsa"
ssh-keygen -q -t rsa -b 3072 -N '' -C ferrywing-test-rsa -f "$ssh_folder/id_rsa"
ssh-keygen -q -t rsa -b 4096 -N "$ssh_key_pass_phrase" -C ferrywing-test-rsa-pass -f "$ssh_folder/id_rsa_pass"
ssh-keygen -q -t rsa -b 2048 -m PEM -N '' -C ferrywing-test-rsa-pem -f "$ssh_folder/id_rsa_pem"
ssh-keygen -q -t rsa -b 3072 -m PEM -N "$ssh_key_pass_phrase" -C ferrywing-test-rsa-pem-pass \
  -f "$ssh_folder/id_rsa_pem_pass"
ssh-keygen -q -t dsa -N '' -C ferrywing-test-dsa -f "$ssh_folder/id_dsa"
cat "$ssh_folder"/id_*.pub >"$ssh_folder/authorized_keys"
chmod 644 "$ssh_folder/authorized_keys"
mkdir -p /run/sshd
chmod 755 /run/sshd

# Starts one sshd with the host key given (Ed25519 when none is) on a random free loopback port and sets ssh_port to
# it. sshd exits at once when the port is taken, so a clash with another program (or another run) just means another
# try.
start_sshd() {
  local name=$1 methods=$2 host_key=${3:-host_ed25519} subsystem=${4-Subsystem sftp internal-sftp} port pid attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + (RANDOM * 32768 + RANDOM + attempt) % 30000))
    cat >"$ssh_folder/$name.conf" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $ssh_folder/$host_key
PidFile none
AllowUsers $ssh_user
AuthorizedKeysFile $ssh_folder/authorized_keys
StrictModes no
UsePAM yes
$methods
MaxStartups 100
MaxSessions 100
LogLevel VERBOSE
$subsystem
EOF
    /usr/sbin/sshd -D -f "$ssh_folder/$name.conf" -E "$ssh_folder/$name.log" </dev/null >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        cleanups+=("kill $pid")
        ssh_port=$port
        return 0
      fi
      sleep 0.05
    done
  done
  echo "30-sshd.sh: could not start sshd ($name), see $ssh_folder/$name.log" >&2
  return 1
}

start_sshd all "PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes"
export FW_TEST_SSH_PORT=$ssh_port
start_sshd kbd "PasswordAuthentication no
KbdInteractiveAuthentication yes
PubkeyAuthentication no"
export FW_TEST_SSH_KBD_PORT=$ssh_port
start_sshd pubkey "PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes"
export FW_TEST_SSH_PUBKEY_PORT=$ssh_port
start_sshd rsa-host "PasswordAuthentication yes" host_rsa
export FW_TEST_SSH_RSA_HOST_PORT=$ssh_port
# Without the SFTP subsystem: transfers fall back to SCP.
start_sshd scp-only "PasswordAuthentication yes" host_ed25519 ""
export FW_TEST_SSH_SCP_ONLY_PORT=$ssh_port
export FW_TEST_SSH_USER=$ssh_user
export FW_TEST_SSH_PASSWORD=$ssh_password
export FW_TEST_SSH_KEY=$ssh_folder/id_ed25519
export FW_TEST_SSH_KEY_PASS=$ssh_folder/id_ed25519_pass
export FW_TEST_SSH_KEY_PASS_PHRASE=$ssh_key_pass_phrase
export FW_TEST_SSH_KEY_ECDSA=$ssh_folder/id_ecdsa
export FW_TEST_SSH_KEY_RSA=$ssh_folder/id_rsa
export FW_TEST_SSH_KEY_RSA_PASS=$ssh_folder/id_rsa_pass
export FW_TEST_SSH_KEY_RSA_PEM=$ssh_folder/id_rsa_pem
export FW_TEST_SSH_KEY_RSA_PEM_PASS=$ssh_folder/id_rsa_pem_pass
export FW_TEST_SSH_KEY_DSA=$ssh_folder/id_dsa
export FW_TEST_SSH_HOST_KEY=$ssh_folder/host_ed25519.pub
export FW_TEST_SSH_RSA_HOST_KEY=$ssh_folder/host_rsa.pub
export FW_TEST_SSH_HOME=$ssh_folder/home
