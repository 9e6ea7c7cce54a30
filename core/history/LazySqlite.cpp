// SQLite is opened when the history is first used, once the endpoint listens, instead of at every start. The
// functions the history store calls are defined here and forward to the library; the program does not link it.
#include "platform/base/LazyLibrary.h"

#include <sqlite3.h>

namespace {

// A single LazyLibrary is shared by every forwarder below. As a function-local static it is built
// once, in a thread-safe way, on the first SQLite call, not at program start.
const LazyLibrary &sqlite()
{
    static const LazyLibrary library("libsqlite3.so.0");
    return library;
}

}

// Each forwarder keeps the exact signature that sqlite3.h declares, so the store's calls link
// here. The template argument is this forwarder itself and carries only the signature. The string
// names the symbol in the loaded library; otherwise the call would come back to this same
// function.
int sqlite3_open_v2(const char *filename, sqlite3 **database, int flags, const char *vfs)
{
    return sqlite().call<&sqlite3_open_v2>("sqlite3_open_v2", filename, database, flags, vfs);
}

int sqlite3_close(sqlite3 *database)
{
    // Every entry point goes through sqlite(), so whichever call comes first loads the library.
    return sqlite().call<&sqlite3_close>("sqlite3_close", database);
}

int sqlite3_busy_timeout(sqlite3 *database, int milliseconds)
{
    return sqlite().call<&sqlite3_busy_timeout>("sqlite3_busy_timeout", database, milliseconds);
}

int sqlite3_db_readonly(sqlite3 *database, const char *name)
{
    return sqlite().call<&sqlite3_db_readonly>("sqlite3_db_readonly", database, name);
}

int sqlite3_get_autocommit(sqlite3 *database)
{
    return sqlite().call<&sqlite3_get_autocommit>("sqlite3_get_autocommit", database);
}

const char *sqlite3_errmsg(sqlite3 *database)
{
    return sqlite().call<&sqlite3_errmsg>("sqlite3_errmsg", database);
}

sqlite3_int64 sqlite3_last_insert_rowid(sqlite3 *database)
{
    return sqlite().call<&sqlite3_last_insert_rowid>("sqlite3_last_insert_rowid", database);
}

// A message that sqlite3_exec returns in error has to be released with sqlite3_free. That function
// forwards here too, so the memory goes back to the library that allocated it.
int sqlite3_exec(sqlite3 *database, const char *sql, int (*callback)(void *, int, char **, char **), void *argument,
                 char **error)
{
    return sqlite().call<&sqlite3_exec>("sqlite3_exec", database, sql, callback, argument, error);
}

void sqlite3_free(void *memory)
{
    // sqlite3_free returns nothing, so this forwarder has no result to pass on.
    sqlite().call<&sqlite3_free>("sqlite3_free", memory);
}

int sqlite3_create_function_v2(sqlite3 *database, const char *name, int argumentCount, int textEncoding,
                               void *application, void (*function)(sqlite3_context *, int, sqlite3_value **),
                               void (*step)(sqlite3_context *, int, sqlite3_value **),
                               void (*final)(sqlite3_context *), void (*destroy)(void *))
{
    // The loaded library calls the registered function, step and final callbacks directly. The
    // sqlite3_value_* and sqlite3_result_* calls made inside them still come back through the
    // forwarders in this file.
    return sqlite().call<&sqlite3_create_function_v2>("sqlite3_create_function_v2", database, name, argumentCount,
                                                      textEncoding, application, function, step, final, destroy);
}

int sqlite3_prepare_v2(sqlite3 *database, const char *sql, int bytes, sqlite3_stmt **statement, const char **tail)
{
    return sqlite().call<&sqlite3_prepare_v2>("sqlite3_prepare_v2", database, sql, bytes, statement, tail);
}

int sqlite3_step(sqlite3_stmt *statement)
{
    return sqlite().call<&sqlite3_step>("sqlite3_step", statement);
}

int sqlite3_reset(sqlite3_stmt *statement)
{
    return sqlite().call<&sqlite3_reset>("sqlite3_reset", statement);
}

int sqlite3_finalize(sqlite3_stmt *statement)
{
    return sqlite().call<&sqlite3_finalize>("sqlite3_finalize", statement);
}

int sqlite3_bind_blob(sqlite3_stmt *statement, int index, const void *value, int bytes, void (*destroy)(void *))
{
    // destroy goes through unchanged, so a value such as SQLITE_TRANSIENT still makes the library
    // copy the bytes before the call returns.
    return sqlite().call<&sqlite3_bind_blob>("sqlite3_bind_blob", statement, index, value, bytes, destroy);
}

int sqlite3_bind_double(sqlite3_stmt *statement, int index, double value)
{
    return sqlite().call<&sqlite3_bind_double>("sqlite3_bind_double", statement, index, value);
}

int sqlite3_bind_int64(sqlite3_stmt *statement, int index, sqlite3_int64 value)
{
    return sqlite().call<&sqlite3_bind_int64>("sqlite3_bind_int64", statement, index, value);
}

int sqlite3_bind_null(sqlite3_stmt *statement, int index)
{
    return sqlite().call<&sqlite3_bind_null>("sqlite3_bind_null", statement, index);
}

int sqlite3_bind_text(sqlite3_stmt *statement, int index, const char *value, int bytes, void (*destroy)(void *))
{
    return sqlite().call<&sqlite3_bind_text>("sqlite3_bind_text", statement, index, value, bytes, destroy);
}

int sqlite3_column_type(sqlite3_stmt *statement, int column)
{
    return sqlite().call<&sqlite3_column_type>("sqlite3_column_type", statement, column);
}

const void *sqlite3_column_blob(sqlite3_stmt *statement, int column)
{
    // The pointer stays owned by the library and is valid only until the statement steps, resets
    // or is finalized.
    return sqlite().call<&sqlite3_column_blob>("sqlite3_column_blob", statement, column);
}

int sqlite3_column_bytes(sqlite3_stmt *statement, int column)
{
    return sqlite().call<&sqlite3_column_bytes>("sqlite3_column_bytes", statement, column);
}

double sqlite3_column_double(sqlite3_stmt *statement, int column)
{
    return sqlite().call<&sqlite3_column_double>("sqlite3_column_double", statement, column);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt *statement, int column)
{
    return sqlite().call<&sqlite3_column_int64>("sqlite3_column_int64", statement, column);
}

const unsigned char *sqlite3_column_text(sqlite3_stmt *statement, int column)
{
    return sqlite().call<&sqlite3_column_text>("sqlite3_column_text", statement, column);
}

int sqlite3_value_bytes(sqlite3_value *value)
{
    // Used together with sqlite3_value_text inside a registered function to read an argument's
    // text and its length in bytes.
    return sqlite().call<&sqlite3_value_bytes>("sqlite3_value_bytes", value);
}

const unsigned char *sqlite3_value_text(sqlite3_value *value)
{
    return sqlite().call<&sqlite3_value_text>("sqlite3_value_text", value);
}

void sqlite3_result_null(sqlite3_context *context)
{
    sqlite().call<&sqlite3_result_null>("sqlite3_result_null", context);
}

void sqlite3_result_text(sqlite3_context *context, const char *value, int bytes, void (*destroy)(void *))
{
    // As with the binds, destroy tells the library whether it must copy the result text or may
    // keep the pointer.
    sqlite().call<&sqlite3_result_text>("sqlite3_result_text", context, value, bytes, destroy);
}
