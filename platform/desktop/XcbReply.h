#pragma once

#include <cstdlib>
#include <memory>

// A reply or event that xcb hands over: the caller owns it and frees it with free().
struct XcbFree
{
    void operator()(void *reply) const { std::free(reply); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

template <typename T>
XcbReply<T> xcbOwned(T *reply)
{
    return XcbReply<T>(reply);
}
