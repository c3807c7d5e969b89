// PlistNumberCases.h: numbers as property lists hold them, with the text the
// reader must make of each and the numbers every reader must get back. Each
// reader of property-list numbers runs through this one table.
#ifndef TESTS_SUPPORT_PLISTNUMBERCASES_H
#define TESTS_SUPPORT_PLISTNUMBERCASES_H

#include <climits>
#include <string>
#include <vector>

namespace plist_numbers {

struct Case {
    std::string element;  // the value element as a file holds it
    std::string text;     // the text of the string the reader makes of it
    double value;         // what a real reader gets back
    bool isInt;           // whether an int reader gets `whole` back exactly
    long long whole;      // the value cut toward zero
};

inline const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"<integer>7</integer>", "7", 7, true, 7},
        {"<integer>-42</integer>", "-42", -42, true, -42},
        {"<integer>2147483647</integer>", "2147483647", 2147483647.0, true, INT_MAX},
        {"<integer>123456789012345678</integer>", "123456789012345678", 123456789012345678.0, false, 0},
        {"<real>770</real>", "770", 770, true, 770},
        {"<real>1500.0</real>", "1500", 1500, true, 1500},
        {"<real>100000</real>", "100000", 100000, true, 100000},
        {"<real>16777217</real>", "16777217", 16777217, true, 16777217},
        {"<real> 2.5E+3 </real>", "2500", 2500, true, 2500},
        {"<real>0.1</real>", "0.1", 0.1, true, 0},
        {"<real>1e-7</real>", "0.0000001", 1e-7, true, 0},
        {"<real>-2.5</real>", "-2.5", -2.5, true, -2},
        {"<real>-1500</real>", "-1500", -1500, true, -1500},
        {"<real>1e20</real>", "100000000000000000000", 1e20, false, 0},
        {"<real>1.5e300</real>", "15" + std::string(299, '0'), 1.5e300, false, 0},
    };
    return table;
}

// A dictionary body with one key per case: "n0", "n1", ...
inline std::string keyOf(size_t i) { return "n" + std::to_string(i); }

}  // namespace plist_numbers

#endif  // TESTS_SUPPORT_PLISTNUMBERCASES_H
