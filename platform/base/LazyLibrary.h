#pragma once

// A shared library the program does not link but opens on the first call of one of its functions, so that a start
// that never needs it does not map it. A Lazy*.cpp file defines the library's functions the program calls, under
// their own names, each forwarding to the library's through call<>().
class LazyLibrary
{
public:
    explicit LazyLibrary(const char *fileName);

    // Calls the library's function named, of the type of Own (our forwarder of that name). The package depends on
    // the library, so one that cannot be opened ends the program with a message, as the loader would have at start.
    template <auto Own, typename... Arguments>
    auto call(const char *name, Arguments... arguments) const
    {
        static const auto function = reinterpret_cast<decltype(Own)>(symbol(name));
        return function(arguments...);
    }

private:
    void *symbol(const char *name) const;

    const char *m_fileName;
    void *m_handle;
};
