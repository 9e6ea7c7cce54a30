#pragma once

// While alive, the calling thread meets file permissions as an ordinary user does, also when the tests run as
// root: a read-only file then stays read-only for it.
class PermissionChecks
{
public:
    PermissionChecks();
    ~PermissionChecks();
    PermissionChecks(const PermissionChecks &) = delete;
    PermissionChecks &operator=(const PermissionChecks &) = delete;

private:
    static void setOverride(bool allowed);
};
