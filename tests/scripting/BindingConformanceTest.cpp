// BindingConformanceTest.cpp: what scripts see of the engine's constants, value
// records, free functions, touches, sets, audio facade and boxed integers,
// checked against the answers the script interface promises, and with numbers
// and values a script should not pass.
#include <cmath>
#include <string>

#include "math/Matrix4.h"
#include "support/LuaTestFixture.h"
#include "tolua_fix.h"

using BindingConformance = LuaHostTest;

// An index of the matrix array is the number truncated toward zero; one past
// 0..15 is refused however large it is, and never wraps round to an element
// (2^32 + 5 is not element 5, NaN and the infinities are not element 0).
TEST_F(BindingConformance, MatrixIndicesPastTheArrayAreRefusedHoweverLarge) {
    kmMat4 m = {};
    for (int i = 0; i < 16; ++i) m.mat[i] = static_cast<float>(i);
    tolua_pushusertype(L, &m, "kmMat4");
    lua_setglobal(L, "m");
    const std::string result = runLuaChunk(L, R"(
        local indices = {
          { "2^31", 2^31 }, { "2^32", 2^32 }, { "2^32 + 5", 2^32 + 5 }, { "2^32 + 15.5", 2^32 + 15.5 },
          { "-2^32", -2^32 }, { "-2^32 + 3", -2^32 + 3 }, { "2^53", 2^53 }, { "2^63", 2^63 },
          { "2^64 + 2^12", 2^64 + 2^12 }, { "1e300", 1e300 }, { "inf", math.huge },
          { "-inf", -math.huge }, { "nan", 0/0 },
        }
        local bad = {}
        for _, case in ipairs(indices) do
          local name, index = case[1], case[2]
          local read, readErr = pcall(function() return m.mat[index] end)
          local wrote, writeErr = pcall(function() m.mat[index] = 99 end)
          if read then bad[#bad + 1] = "reading " .. name .. " gave " .. tostring(readErr) end
          if wrote then bad[#bad + 1] = "writing " .. name .. " was taken" end
          for _, err in ipairs({ read and "" or readErr, wrote and "" or writeErr }) do
            if err ~= "" and not tostring(err):find("out of range", 1, true) then
              bad[#bad + 1] = name .. ": " .. tostring(err)
            end
          end
        end
        for i = 0, 15 do
          if m.mat[i] ~= i then bad[#bad + 1] = "element " .. i .. " became " .. m.mat[i] end
        end
        assert(#bad == 0, table.concat(bad, "; "))
    )");
    EXPECT_EQ(result, "");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.mat[i], static_cast<float>(i)) << i;
    stack->executeString("m = nil");
}
