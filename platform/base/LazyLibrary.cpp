/*
 * Opens a shared library with dlopen and hands out its symbols. A failed open is only reported;
 * the first symbol asked of it then ends the program.
 */
#include "platform/base/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

LazyLibrary::LazyLibrary(const char *fileName)
    : m_fileName(fileName), m_handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        std::fprintf(stderr, "Ferrywing cannot open %s: %s\n", fileName, dlerror());
}

void *LazyLibrary::symbol(const char *name) const
{
    // A null handle from a failed open ends up here too, so both cases abort.
    void *function = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "Ferrywing cannot use %s: %s is missing\n", m_fileName, name);
        std::abort();
    }
    return function;
}
