// CCLabelProtocol.h: the string interface every label shares.
#ifndef ENGINE_LABEL_NODES_CCLABELPROTOCOL_H
#define ENGINE_LABEL_NODES_CCLABELPROTOCOL_H

class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() {}
    // The text, UTF-8.
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

#endif  // ENGINE_LABEL_NODES_CCLABELPROTOCOL_H
