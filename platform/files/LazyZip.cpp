// libzip, and bzip2 below it, are opened on the first archive instead of at every start of the tray program. The
// functions ZipWriter and ZipDeflater call are defined here and forward to the library; the programs do not link it.
#include "platform/base/LazyLibrary.h"

#include <zip.h>

namespace {

// A function-local static: the LazyLibrary is made on the first call from any wrapper below and
// shared by all of them, and its initialisation is thread-safe under the language's rules.
const LazyLibrary &libzip()
{
    // The versioned file name asks for that major version of the library, not whichever
    // unversioned libzip.so a development package may provide.
    static const LazyLibrary library("libzip.so.4");
    return library;
}

}

zip_t *zip_open(const char *path, int flags, int *error)
{
    return libzip().call<&zip_open>("zip_open", path, flags, error);
}

// zip_close writes the archive out and frees it on success, while zip_discard below frees it
// without writing anything.
int zip_close(zip_t *archive)
{
    return libzip().call<&zip_close>("zip_close", archive);
}

void zip_discard(zip_t *archive)
{
    libzip().call<&zip_discard>("zip_discard", archive);
}

const char *zip_strerror(zip_t *archive)
{
    return libzip().call<&zip_strerror>("zip_strerror", archive);
}

zip_int64_t zip_dir_add(zip_t *archive, const char *name, zip_flags_t flags)
{
    return libzip().call<&zip_dir_add>("zip_dir_add", archive, name, flags);
}

zip_int64_t zip_file_add(zip_t *archive, const char *name, zip_source_t *source, zip_flags_t flags)
{
    return libzip().call<&zip_file_add>("zip_file_add", archive, name, source, flags);
}

int zip_file_set_external_attributes(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t system,
                                     zip_uint32_t attributes)
{
    return libzip().call<&zip_file_set_external_attributes>("zip_file_set_external_attributes", archive, index, flags,
                                                              system, attributes);
}

int zip_set_file_compression(zip_t *archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level)
{
    return libzip().call<&zip_set_file_compression>("zip_set_file_compression", archive, index, method, level);
}

zip_source_t *zip_source_buffer(zip_t *archive, const void *data, zip_uint64_t length, int freeWhenDone)
{
    return libzip().call<&zip_source_buffer>("zip_source_buffer", archive, data, length, freeWhenDone);
}

zip_source_t *zip_source_function(zip_t *archive, zip_source_callback callback, void *state)
{
    return libzip().call<&zip_source_function>("zip_source_function", archive, callback, state);
}

void zip_source_free(zip_source_t *source)
{
    libzip().call<&zip_source_free>("zip_source_free", source);
}

void zip_stat_init(zip_stat_t *status)
{
    libzip().call<&zip_stat_init>("zip_stat_init", status);
}

void zip_error_init(zip_error_t *error)
{
    libzip().call<&zip_error_init>("zip_error_init", error);
}

void zip_error_init_with_code(zip_error_t *error, int code)
{
    libzip().call<&zip_error_init_with_code>("zip_error_init_with_code", error, code);
}

void zip_error_fini(zip_error_t *error)
{
    libzip().call<&zip_error_fini>("zip_error_fini", error);
}

void zip_error_set(zip_error_t *error, int code, int systemError)
{
    libzip().call<&zip_error_set>("zip_error_set", error, code, systemError);
}

const char *zip_error_strerror(zip_error_t *error)
{
    return libzip().call<&zip_error_strerror>("zip_error_strerror", error);
}

zip_int64_t zip_error_to_data(const zip_error_t *error, void *data, zip_uint64_t length)
{
    return libzip().call<&zip_error_to_data>("zip_error_to_data", error, data, length);
}
