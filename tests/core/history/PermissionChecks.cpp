#include "tests/core/history/PermissionChecks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

PermissionChecks::PermissionChecks()
{
    setOverride(false);
}

PermissionChecks::~PermissionChecks()
{
    setOverride(true);
}

// Root passes permission checks through these two capabilities; they leave and re-enter only the effective set
// of this thread, so they can come back.
void PermissionChecks::setOverride(bool allowed)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    const __u32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective = allowed ? data[0].effective | (data[0].permitted & overrides) : data[0].effective & ~overrides;
    syscall(SYS_capset, &header, data);
}
