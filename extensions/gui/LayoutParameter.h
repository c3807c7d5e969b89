// LayoutParameter.h: what a child carries to tell its layout where it goes: a margin
// and, for linear layouts, a gravity or, for relative layouts, an alignment against
// a named sibling.
#ifndef EXTENSIONS_GUI_LAYOUTPARAMETER_H
#define EXTENSIONS_GUI_LAYOUTPARAMETER_H

#include <string>

#include "base/CCObject.h"

// Stores a child's placement as plain data: a base object with a margin, and two subclasses that
// each add their own placement values. Each constructor stamps a type number, and code that holds
// a base pointer reads it through getLayoutType to learn which subclass it may cast to. The
// setters only store: they check no range and tell no layout, so a change shows once something
// reads the parameter again.
enum LayoutParameterType {
    LAYOUT_PARAMETER_NONE = 0,
    LAYOUT_PARAMETER_LINEAR = 1,
    LAYOUT_PARAMETER_RELATIVE = 2,
};

// LinearLayoutParameter stores and takes these as int, so the compiler does not stop a number
// outside the list.
enum UILinearGravity {
    LINEAR_GRAVITY_NONE = 0,
    LINEAR_GRAVITY_LEFT = 1,
    LINEAR_GRAVITY_TOP = 2,
    LINEAR_GRAVITY_RIGHT = 3,
    LINEAR_GRAVITY_BOTTOM = 4,
    LINEAR_GRAVITY_CENTER_VERTICAL = 5,
    LINEAR_GRAVITY_CENTER_HORIZONTAL = 6,
};

// Values 0 to 7 name no sibling. Values 8 to 19 come in four groups of three, one group for each
// side: 8 to 10 left, 11 to 13 right, 14 to 16 above, 17 to 19 below.
enum UIRelativeAlign {
    RELATIVE_ALIGN_NONE = 0,
    RELATIVE_ALIGN_PARENT_LEFT = 1,
    RELATIVE_ALIGN_PARENT_TOP = 2,
    RELATIVE_ALIGN_PARENT_RIGHT = 3,
    RELATIVE_ALIGN_PARENT_BOTTOM = 4,
    RELATIVE_CENTER_IN_PARENT = 5,
    RELATIVE_CENTER_HORIZONTAL = 6,
    RELATIVE_CENTER_VERTICAL = 7,
    RELATIVE_LOCATION_LEFT_OF_TOPALIGN = 8,
    RELATIVE_LOCATION_LEFT_OF_CENTER = 9,
    RELATIVE_LOCATION_LEFT_OF_BOTTOMALIGN = 10,
    RELATIVE_LOCATION_RIGHT_OF_TOPALIGN = 11,
    RELATIVE_LOCATION_RIGHT_OF_CENTER = 12,
    RELATIVE_LOCATION_RIGHT_OF_BOTTOMALIGN = 13,
    RELATIVE_LOCATION_ABOVE_LEFTALIGN = 14,
    RELATIVE_LOCATION_ABOVE_CENTER = 15,
    RELATIVE_LOCATION_ABOVE_RIGHTALIGN = 16,
    RELATIVE_LOCATION_BELOW_LEFTALIGN = 17,
    RELATIVE_LOCATION_BELOW_CENTER = 18,
    RELATIVE_LOCATION_BELOW_RIGHTALIGN = 19,
};

// Four sides, in the order left, top, right, bottom.
class UIMargin {
public:
    float left;
    float top;
    float right;
    float bottom;

    UIMargin() : left(0), top(0), right(0), bottom(0) {}
    UIMargin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    UIMargin(const UIMargin& other) = default;
    UIMargin& operator=(const UIMargin& other) = default;

    void setMargin(float l, float t, float r, float b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Compares exactly, with no tolerance: sides that differ by a rounding error count as
    // different, and a NaN side makes a margin unequal even to itself.
    bool equals(const UIMargin& target) const {
        return left == target.left && top == target.top && right == target.right && bottom == target.bottom;
    }
};

class LayoutParameter : public CCObject {
public:
    LayoutParameter() : m_eLayoutParameterType(LAYOUT_PARAMETER_NONE) {}
    ~LayoutParameter() override {}

    // Autoreleased.
    static LayoutParameter* create();
    void setMargin(const UIMargin& margin) { m_margin = margin; }
    // The reference points into this object: it shows later setMargin calls and must not outlive
    // the parameter.
    const UIMargin& getMargin() const { return m_margin; }
    int getLayoutType() const { return m_eLayoutParameterType; }

protected:
    UIMargin m_margin;
    int m_eLayoutParameterType;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    LinearLayoutParameter() : m_eLinearGravity(LINEAR_GRAVITY_NONE) {
        // Runs after the base constructor has stored LAYOUT_PARAMETER_NONE, so the linear type is
        // the one that remains.
        m_eLayoutParameterType = LAYOUT_PARAMETER_LINEAR;
    }
    ~LinearLayoutParameter() override {}

    static LinearLayoutParameter* create();
    void setGravity(int gravity) { m_eLinearGravity = gravity; }
    int getGravity() const { return m_eLinearGravity; }

protected:
    int m_eLinearGravity;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    RelativeLayoutParameter() : m_eRelativeAlign(RELATIVE_ALIGN_NONE) {
        m_eLayoutParameterType = LAYOUT_PARAMETER_RELATIVE;
    }
    ~RelativeLayoutParameter() override {}

    static RelativeLayoutParameter* create();
    void setAlign(int align) { m_eRelativeAlign = align; }
    int getAlign() const { return m_eRelativeAlign; }
    // A null name is stored as an empty one, because a std::string must not be assigned a null
    // pointer. The text is copied, so the caller's buffer may go afterwards.
    void setRelativeToWidgetName(const char* name) { m_strRelativeWidgetName = name != nullptr ? name : ""; }
    // The pointer belongs to the stored string: it holds until the name is set again or the
    // parameter is destroyed.
    const char* getRelativeToWidgetName() const { return m_strRelativeWidgetName.c_str(); }
    void setRelativeName(const char* name) { m_strRelativeLayoutName = name != nullptr ? name : ""; }
    const char* getRelativeName() const { return m_strRelativeLayoutName.c_str(); }

protected:
    int m_eRelativeAlign;
    std::string m_strRelativeWidgetName;
    std::string m_strRelativeLayoutName;
};

#endif  // EXTENSIONS_GUI_LAYOUTPARAMETER_H
