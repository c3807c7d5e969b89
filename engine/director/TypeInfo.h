// TypeInfo.h: a 32-bit id of a class, for run-time identification without RTTI names.
#ifndef ENGINE_DIRECTOR_TYPEINFO_H
#define ENGINE_DIRECTOR_TYPEINFO_H

#include <cctype>

class TypeInfo {
public:
    virtual unsigned int getClassTypeInfo() = 0;
    virtual ~TypeInfo() {}
};

// h = (h * 16777619) XOR toupper(c) over the type name, in 32-bit arithmetic.
inline unsigned int getHashCodeByString(const char* key) {
    unsigned int h = 0;
    for (const char* p = key; *p != '\0'; ++p) {
        h = (h * 16777619u) ^ static_cast<unsigned int>(std::toupper(static_cast<unsigned char>(*p)) & 0xFF);
    }
    return h;
}

#endif
