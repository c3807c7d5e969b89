// TsanStandIns.h: what the stand-in sprite-frame helper saw.
#ifndef TESTS_ARMATURE_TSAN_TSANSTANDINS_H
#define TESTS_ARMATURE_TSAN_TSANSTANDINS_H

#include <string>
#include <thread>
#include <vector>

namespace tsan_stand_ins {

struct SheetRequest {
    std::thread::id thread;
    std::string plist;
    std::string image;
};

// Main thread only, like the helper it stands for.
std::vector<SheetRequest>& sheetRequests();

}  // namespace tsan_stand_ins

#endif
