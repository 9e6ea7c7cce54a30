#pragma once

// How long a test waits for what is bound to happen: only a hang takes this long, however busy the machine is. A
// shorter bound fails on a loaded machine before anything went wrong.
constexpr int patienceMs = 120000;
