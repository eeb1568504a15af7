#pragma once

#include <chrono>

// Waits until no thread of a network manager is left in this process, at most `timeout`;
// false when one is still there then. A manager's thread can still be ending, releasing
// OpenSSL's per-thread state, after the manager itself was destroyed. OpenSSL's clean-up at
// process exit must not run before that, or the ending thread writes into freed memory.
// Call it once the last network manager is gone, before leaving main.
bool waitForNetworkThreads(std::chrono::milliseconds timeout = std::chrono::seconds(5));
