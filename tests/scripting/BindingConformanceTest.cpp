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

// The matrix-stack functions act on the stack their mode names: 5888 the
// model-view, 5889 the projection and 5890 (GL_TEXTURE) the texture stack.
// kmGLGetMatrix reads any stack without changing the current one, and leaves
// the matrix as it was for a mode that names none; after kmGLFreeAll each stack
// holds one identity matrix and the model-view stack is current again.
TEST_F(BindingConformance, MatrixStackFunctionsActOnTheStackTheirModeNames) {
    kmMat4 m = {};
    tolua_pushusertype(L, &m, "kmMat4");
    lua_setglobal(L, "m");
    const std::string result = runLuaChunk(L, R"(
        local MODELVIEW, PROJECTION, TEXTURE = 5888, 5889, 5890
        assert(TEXTURE == GL_TEXTURE)
        local function top(mode)
          for i = 0, 15 do m.mat[i] = -7 end
          kmGLGetMatrix(mode, m)
          return m.mat[12], m.mat[13], m.mat[0]
        end
        local bad = {}
        local function expect(what, got, want)
          if got ~= want then bad[#bad + 1] = what .. ": " .. tostring(got) .. ", want " .. tostring(want) end
        end

        kmGLFreeAll()
        local offsets = { [MODELVIEW] = 1, [PROJECTION] = 2, [TEXTURE] = 3 }
        for mode, x in pairs(offsets) do
          kmGLMatrixMode(mode); kmGLLoadIdentity(); kmGLTranslatef(x, 0, 0)
        end
        for mode, x in pairs(offsets) do expect("top of " .. mode, (top(mode)), x) end

        -- Reading a stack does not make it current.
        kmGLMatrixMode(PROJECTION)
        top(MODELVIEW)
        kmGLTranslatef(0, 5, 0)
        expect("projection moved after reading the model-view", select(2, top(PROJECTION)), 5)
        expect("model-view left alone", select(2, top(MODELVIEW)), 0)

        -- A mode that names no stack leaves the matrix as it was.
        for _, mode in ipairs({ 0, 1, 5887, 5891, -1, GL_TEXTURE_2D, 2^32 + 7 }) do
          for i = 0, 15 do m.mat[i] = -7 end
          kmGLGetMatrix(mode, m)
          for i = 0, 15 do
            if m.mat[i] ~= -7 then bad[#bad + 1] = "mode " .. mode .. " wrote element " .. i; break end
          end
        end

        -- After kmGLFreeAll: identity everywhere, the model-view stack current.
        kmGLMatrixMode(PROJECTION)
        kmGLFreeAll()
        for _, mode in ipairs({ MODELVIEW, PROJECTION, TEXTURE }) do
          local x, y, a = top(mode)
          expect("x of " .. mode .. " after freeing", x, 0); expect("scale of " .. mode .. " after freeing", a, 1)
        end
        kmGLLoadIdentity(); kmGLTranslatef(9, 0, 0)
        expect("the model-view is current after freeing", (top(MODELVIEW)), 9)
        expect("the projection is not", (top(PROJECTION)), 0)
        kmGLPopMatrix() -- the one entry stays
        expect("popping the last entry", (top(MODELVIEW)), 9)
        kmGLFreeAll()
        assert(#bad == 0, table.concat(bad, "; "))
    )");
    EXPECT_EQ(result, "");
    stack->executeString("m = nil");
}

// ccpLineIntersect takes S and T as numbers after the four points and gives
// them back after the flag as the engine leaves them: the numbers given (0
// when absent) where it does not set them, the undivided values for parallel
// lines, the line parameters of the crossing otherwise.
TEST_F(BindingConformance, LineIntersectionGivesBackTheParametersItWasGiven) {
    const std::string result = runLuaChunk(L, R"(
        local cases = {
          { "a point, not a line", { ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0), 7, 8 }, false, 7, 8 },
          { "a point, no numbers", { ccp(1, 1), ccp(1, 1), ccp(0, 0), ccp(1, 0) }, false, 0, 0 },
          { "numbers as text", { ccp(0, 0), ccp(0, 0), ccp(0, 0), ccp(1, 0), "7", "-2.5" }, false, 7, -2.5 },
          { "parallel", { ccp(0, 0), ccp(1, 0), ccp(0, 1), ccp(1, 1), 7, 8 }, false, -1, -1 },
          { "collinear", { ccp(0, 0), ccp(2, 0), ccp(1, 0), ccp(3, 0), 7, 8 }, true, 0, 0 },
          { "crossing", { ccp(0, 0), ccp(4, 4), ccp(0, 2), ccp(2, 0), 7, 8 }, true, 0.25, 0.5 },
        }
        local bad = {}
        for _, case in ipairs(cases) do
          local args = case[2]
          local got = { ccpLineIntersect(unpack(args, 1, table.maxn(args))) }
          if #got ~= 3 or got[1] ~= case[3] or got[2] ~= case[4] or got[3] ~= case[5] then
            bad[#bad + 1] = case[1] .. ": " .. tostring(got[1]) .. " " .. tostring(got[2]) .. " " .. tostring(got[3])
          end
        end
        assert(#bad == 0, table.concat(bad, "; "))
    )");
    EXPECT_EQ(result, "");
}
