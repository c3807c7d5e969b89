// CCContainerCopy.h: the guard that deep copies of arrays and dictionaries go
// through. A script can put a container into itself (directly or through
// another) or nest containers without end; copying either would recurse until
// the stack runs out. Such elements are shared, as objects that do not copy are.
#ifndef ENGINE_BASE_CCCONTAINERCOPY_H
#define ENGINE_BASE_CCCONTAINERCOPY_H

#include <algorithm>
#include <cstddef>
#include <vector>

class CCObject;

class CCContainerCopyScope {
public:
    // Copies nested deeper than this share their elements.
    static const std::size_t kMaxDepth = 256;

    explicit CCContainerCopyScope(const CCObject* container) { copying().push_back(container); }
    ~CCContainerCopyScope() { copying().pop_back(); }
    CCContainerCopyScope(const CCContainerCopyScope&) = delete;
    CCContainerCopyScope& operator=(const CCContainerCopyScope&) = delete;

    // True when the element must be shared rather than copied: a container that
    // is being copied further up, or any element past the depth limit.
    static bool shares(const CCObject* element) {
        const std::vector<const CCObject*>& open = copying();
        return open.size() >= kMaxDepth || std::find(open.begin(), open.end(), element) != open.end();
    }

private:
    static std::vector<const CCObject*>& copying() {
        static thread_local std::vector<const CCObject*> open;
        return open;
    }
};

#endif
