// CCGLContextObjects.h: the live objects of one class that hold GL names, each
// told when a new GL context was made, so that those kept from a context that
// closed remake their GL objects there or let go of names that are not theirs.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/CCGL.h"

// T has a member `void contextReplaced()` (it may be private with this class a
// friend), run for every live object each time a context is made; it compares
// the context its names were made in with ccGLContextSerial() itself.
template <class T>
class CCGLContextObjects {
public:
    static void add(T* object) {
        static const bool s_listening = (ccGLOnNewContext(&replaceContext), true);
        (void)s_listening;
        live().insert(object);
    }
    static void remove(T* object) { live().erase(object); }

private:
    // Never freed: objects may outlive the end of main.
    static std::unordered_set<T*>& live() {
        static std::unordered_set<T*>* objects = new std::unordered_set<T*>();
        return *objects;
    }
    static void replaceContext() {
        // A copy: an object's remake may make or free others of its class.
        const std::vector<T*> objects(live().begin(), live().end());
        for (T* object : objects) {
            if (live().count(object) != 0) object->contextReplaced();
        }
    }
};
