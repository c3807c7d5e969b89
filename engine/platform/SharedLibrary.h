// SharedLibrary.h: libraries opened while the program runs, for features whose
// libraries should cost nothing until they are used (the movie decoder, the
// update transfers).
#ifndef ENGINE_PLATFORM_SHAREDLIBRARY_H
#define ENGINE_PLATFORM_SHAREDLIBRARY_H

#include <functional>
#include <string>

// Opens the library soname and hands its handle to resolve, which looks up the
// functions it needs (sharedLibrarySymbol) and returns the name of the first one
// missing, or null. True when all were found: the library then stays loaded for
// the rest of the process. Otherwise it is closed again and error says why.
bool openSharedLibrary(const char* soname, std::string& error,
                       const std::function<const char*(void* handle)>& resolve);

// The address of the named function of an open library, or null.
void* sharedLibrarySymbol(void* handle, const char* name);

// Looks up functions of an open library, each into a pointer of its own type,
// and keeps the name of the first one missing: what the resolve function given
// to openSharedLibrary returns.
class SharedLibrarySymbols {
public:
    explicit SharedLibrarySymbols(void* handle) : m_handle(handle) {}

    template <typename Function>
    void resolve(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(sharedLibrarySymbol(m_handle, name));
        if (function == nullptr && m_missing == nullptr) m_missing = name;
    }

    // Null while every function was found.
    const char* missing() const { return m_missing; }

private:
    void* m_handle;
    const char* m_missing = nullptr;
};

#endif  // ENGINE_PLATFORM_SHAREDLIBRARY_H
