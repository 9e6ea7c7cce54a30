// libcurl, and the dozen libraries it brings (LDAP, SASL, RTMP, GnuTLS, nghttp2...), are opened on the first HTTP
// request instead of at every start, where nothing needs them before the local endpoint answers. The functions
// HttpClient calls are defined here and forward to the library once it is open; the program does not link it.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace {

constexpr const char *libraryName = "libcurl.so.4";

struct Curl
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    bool loaded = false;
};

template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Curl open()
{
    Curl curl;
    void *library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return curl;
    curl.loaded = resolve(library, "curl_global_init", curl.globalInit)
        && resolve(library, "curl_easy_init", curl.easyInit) && resolve(library, "curl_easy_cleanup", curl.easyCleanup)
        && resolve(library, "curl_easy_reset", curl.easyReset)
        && resolve(library, "curl_easy_perform", curl.easyPerform)
        && resolve(library, "curl_easy_getinfo", curl.easyGetinfo)
        && resolve(library, "curl_easy_setopt", curl.easySetopt)
        && resolve(library, "curl_easy_strerror", curl.easyStrerror)
        && resolve(library, "curl_slist_append", curl.slistAppend)
        && resolve(library, "curl_slist_free_all", curl.slistFreeAll);
    return curl;
}

const Curl &curl()
{
    static const Curl opened = open();
    return opened;
}

}

// Without the library no handle is made, so the calls that take one are never reached.
extern "C" {

CURLcode curl_global_init(long flags)
{
    return curl().loaded ? curl().globalInit(flags) : CURLE_FAILED_INIT;
}

CURL *curl_easy_init()
{
    return curl().loaded ? curl().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL *handle)
{
    if (handle)
        curl().easyCleanup(handle);
}

void curl_easy_reset(CURL *handle)
{
    curl().easyReset(handle);
}

CURLcode curl_easy_perform(CURL *handle)
{
    return curl().easyPerform(handle);
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL *handle, CURLINFO info, ...)
{
    va_list arguments;
    va_start(arguments, info);
    void *target = va_arg(arguments, void *);
    va_end(arguments);
    return curl().easyGetinfo(handle, info, target);
}

// An option's number tells the type of its value, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL *handle, CURLoption option, ...)
{
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl().easySetopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl().easySetopt(handle, option, va_arg(arguments, void *));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl().easySetopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = curl().easySetopt(handle, option, va_arg(arguments, void *));
    va_end(arguments);
    return result;
}

const char *curl_easy_strerror(CURLcode code)
{
    return curl().loaded ? curl().easyStrerror(code) : "libcurl (libcurl.so.4) could not be loaded";
}

curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    return curl().loaded ? curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist *list)
{
    if (list)
        curl().slistFreeAll(list);
}

}
