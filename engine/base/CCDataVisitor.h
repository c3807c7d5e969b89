// CCDataVisitor.h: walking trees of containers and boxed values without type
// tests, and a visitor that prints such a tree as indented text.
#ifndef ENGINE_BASE_CCDATAVISITOR_H
#define ENGINE_BASE_CCDATAVISITOR_H

#include <string>

class CCObject;
class CCBool;
class CCInteger;
class CCFloat;
class CCDouble;
class CCString;
class CCArray;
class CCDictionary;
class CCSet;

class CCDataVisitor {
public:
    virtual ~CCDataVisitor() {}

    // Any object without an operation of its own.
    virtual void visitObject(const CCObject* p) = 0;

    virtual void visit(const CCBool* p);
    virtual void visit(const CCInteger* p);
    virtual void visit(const CCFloat* p);
    virtual void visit(const CCDouble* p);
    virtual void visit(const CCString* p);
    virtual void visit(const CCArray* p);
    virtual void visit(const CCDictionary* p);
    virtual void visit(const CCSet* p);
};

class CCPrettyPrinter : public CCDataVisitor {
public:
    explicit CCPrettyPrinter(int indentLevel = 0);

    virtual void clear();
    virtual std::string getResult();

    void visitObject(const CCObject* p) override;
    void visit(const CCBool* p) override;
    void visit(const CCInteger* p) override;
    void visit(const CCFloat* p) override;
    void visit(const CCDouble* p) override;
    void visit(const CCString* p) override;
    void visit(const CCArray* p) override;
    void visit(const CCDictionary* p) override;
    void visit(const CCSet* p) override;

private:
    void setIndentLevel(int indentLevel);
    // A container's block: a line break, the indent and the opening tag; the
    // items one level deeper, a line each, each after the prefix it is given
    // with; a line break, the indent and the closing text. eachItem(add) calls
    // add(prefix, object) for each item in order.
    template <class EachItem>
    void appendBlock(const char* open, const char* close, EachItem eachItem);

    int _indentLevel;
    std::string _indentStr;
    std::string _result;
};

#endif
