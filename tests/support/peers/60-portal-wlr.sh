# Sourced by test.sh: builds the desktop portal back end of the Wayland recording test before the suites start
# (tests/support/wayland/build-portal-wlr.sh; quick once built). That suite runs in a network namespace of its own,
# where the Debian archive the build takes its source from cannot be reached.
if FW_TEST_PORTAL_WLR=$("$root/tests/support/wayland/build-portal-wlr.sh"); then
  export FW_TEST_PORTAL_WLR
else
  echo "test.sh: the Wayland recording test's portal back end was not built (output above); that test will fail" >&2
fi
