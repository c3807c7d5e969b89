// CustomUITextField.h: the hook through which the GUI edit box's text field closes when
// the game view is touched while its keyboard is up. The edit box derives its field from
// this class and adds it to the shared EAGLView while editing.
#ifndef ENGINE_PLATFORM_CUSTOMUITEXTFIELD_H
#define ENGINE_PLATFORM_CUSTOMUITEXTFIELD_H

class CustomUITextField {
public:
    // Leaves the shared view, so a field destroyed while open is never called.
    virtual ~CustomUITextField();

    virtual bool isFirstResponder() const = 0;
    // Ends editing: the field gives up the keyboard.
    virtual bool resignFirstResponder() = 0;
};

#endif
