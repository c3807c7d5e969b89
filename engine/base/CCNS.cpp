// CCNS.cpp: reading "{x,y}" and "{{x,y},{w,h}}" from property-list text.
#include "base/CCNS.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ccNumberText.h"

namespace {

// The two pieces of "{a,b}" (text before the braces is ignored); false unless
// there are exactly two non-empty pieces. Pieces keep their spaces.
bool splitWithForm(const char* pStr, std::vector<std::string>& strs) {
    // Must come before the string is built, since std::string cannot be constructed from a null
    // pointer.
    if (pStr == nullptr || *pStr == '\0') {
        return false;
    }
    const std::string content = pStr;
    const size_t nPosLeft = content.find('{');
    const size_t nPosRight = content.find('}');
    // Only the first brace of each kind counts, so "}{1,2}" is refused although a complete pair
    // follows.
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosLeft > nPosRight) {
        return false;
    }
    const std::string pointStr = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    // The piece ends at the first closing brace, so what this catches is a second opening one, as
    // in "{{1,2}".
    if (pointStr.empty() || pointStr.find_first_of("{}") != std::string::npos) {
        return false;
    }

    strs.clear();
    size_t start = 0;
    // Empty pieces are kept so that the final test can refuse them: "1," gives "1" and "", while
    // "1,2,3" gives three pieces. After a trailing comma start equals the length, which substr
    // accepts.
    while (true) {
        const size_t comma = pointStr.find(',', start);
        if (comma == std::string::npos) {
            strs.push_back(pointStr.substr(start));
            break;
        }
        strs.push_back(pointStr.substr(start, comma - start));
        start = comma + 1;
    }
    return strs.size() == 2 && !strs[0].empty() && !strs[1].empty();
}

float toFloat(const std::string& s) {
    return static_cast<float>(ccReadReal(s.c_str()));
}

}  // namespace

CCRect CCRectFromString(const char* pszContent) {
    CCRect result = CCRectZero;
    if (pszContent == nullptr) {
        return result;
    }
    const std::string content = pszContent;

    const size_t nPosLeft = content.find('{');
    size_t nPosRight = content.find('}');
    // Advances to the third closing brace, which ends the outer pair: in "{{1,2},{3,4}}" they
    // stand at 5, 11 and 12. The npos test matters because npos + 1 wraps to 0 and would restart
    // the search.
    for (int i = 1; i < 3 && nPosRight != std::string::npos; ++i) {
        nPosRight = content.find('}', nPosRight + 1);
    }
    if (nPosLeft == std::string::npos || nPosRight == std::string::npos || nPosRight < nPosLeft) {
        return result;
    }

    const std::string inner = content.substr(nPosLeft + 1, nPosRight - nPosLeft - 1);
    const size_t nPointEnd = inner.find('}');
    if (nPointEnd == std::string::npos) {
        return result;
    }
    // Searching from the point's closing brace skips the comma between x and y. In "{1,2},{3,4}"
    // the brace is at 4 and the separating comma at 5.
    const size_t nComma = inner.find(',', nPointEnd);
    if (nComma == std::string::npos) {
        return result;
    }

    std::vector<std::string> pointInfo;
    std::vector<std::string> sizeInfo;
    // Each half keeps its own braces, here "{1,2}" and "{3,4}", as splitWithForm requires. result
    // is filled only after both halves split, so a bad size does not leave a rectangle with just
    // its origin set.
    if (!splitWithForm(inner.substr(0, nComma).c_str(), pointInfo) ||
        !splitWithForm(inner.substr(nComma + 1).c_str(), sizeInfo)) {
        return result;
    }
    result.setRect(toFloat(pointInfo[0]), toFloat(pointInfo[1]), toFloat(sizeInfo[0]),
                   toFloat(sizeInfo[1]));
    return result;
}

CCPoint CCPointFromString(const char* pszContent) {
    std::vector<std::string> strs;
    // Null text needs no test here, because splitWithForm refuses it.
    if (!splitWithForm(pszContent, strs)) {
        return CCPointZero;
    }
    return CCPoint(toFloat(strs[0]), toFloat(strs[1]));
}

CCSize CCSizeFromString(const char* pszContent) {
    std::vector<std::string> strs;
    if (!splitWithForm(pszContent, strs)) {
        return CCSizeZero;
    }
    // Width comes first: "{480,320}" is 480 wide and 320 high.
    return CCSize(toFloat(strs[0]), toFloat(strs[1]));
}
