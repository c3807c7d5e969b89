// CCCreateHelpers.h: the tail of the `create` functions: what becomes of a new
// object after its init.
#ifndef ENGINE_BASE_CCCREATEHELPERS_H
#define ENGINE_BASE_CCCREATEHELPERS_H

// Autoreleases an object whose initialisation succeeded; deletes it otherwise
// (nothing else can hold it yet). Returns it, or null.
template <class T>
T* autoreleasedOrDeleted(T* object, bool initialised) {
    if (!initialised) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

#endif
