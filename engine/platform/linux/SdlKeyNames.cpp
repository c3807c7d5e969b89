// SdlKeyNames.cpp: the engine's key names of SDL's scancodes.
#include "platform/linux/SdlKeyNames.h"

#include <SDL.h>

#include <array>

namespace {

// Turns an SDL scancode into a key name by indexing one array. The first lookup fills that array,
// first from runs of consecutive scancodes (letters, digits, function keys), then from a list of
// single keys; later lookups only read it. A scancode that no step fills stays null, which is how
// a caller learns that the key has no name.
struct Named {
    SDL_Scancode code;
    const char* name;
};

// Each entry carries its own scancode, so the order here is free; if a code were listed twice, the
// later entry would win.
const Named kNamed[] = {
    {SDL_SCANCODE_RETURN, "return"},       {SDL_SCANCODE_ESCAPE, "escape"},
    {SDL_SCANCODE_BACKSPACE, "backspace"}, {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_SPACE, "space"},         {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"},       {SDL_SCANCODE_LEFTBRACKET, "leftbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rightbracket"}, {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_NONUSHASH, "nonushash"}, {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "apostrophe"}, {SDL_SCANCODE_GRAVE, "grave"},
    {SDL_SCANCODE_COMMA, "comma"},         {SDL_SCANCODE_PERIOD, "period"},
    {SDL_SCANCODE_SLASH, "slash"},         {SDL_SCANCODE_NONUSBACKSLASH, "nonusbackslash"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},   {SDL_SCANCODE_PRINTSCREEN, "printscreen"},
    {SDL_SCANCODE_SCROLLLOCK, "scrolllock"}, {SDL_SCANCODE_PAUSE, "pause"},
    {SDL_SCANCODE_INSERT, "insert"},       {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_PAGEUP, "pageup"},       {SDL_SCANCODE_DELETE, "delete"},
    {SDL_SCANCODE_END, "end"},             {SDL_SCANCODE_PAGEDOWN, "pagedown"},
    {SDL_SCANCODE_RIGHT, "right"},         {SDL_SCANCODE_LEFT, "left"},
    {SDL_SCANCODE_DOWN, "down"},           {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"}, {SDL_SCANCODE_KP_DIVIDE, "kp_divide"},
    {SDL_SCANCODE_KP_MULTIPLY, "kp_multiply"}, {SDL_SCANCODE_KP_MINUS, "kp_minus"},
    {SDL_SCANCODE_KP_PLUS, "kp_plus"},     {SDL_SCANCODE_KP_ENTER, "kp_enter"},
    {SDL_SCANCODE_KP_PERIOD, "kp_period"}, {SDL_SCANCODE_KP_EQUALS, "kp_equals"},
    {SDL_SCANCODE_KP_0, "kp_0"},           {SDL_SCANCODE_KP_1, "kp_1"},
    {SDL_SCANCODE_KP_2, "kp_2"},           {SDL_SCANCODE_KP_3, "kp_3"},
    {SDL_SCANCODE_KP_4, "kp_4"},           {SDL_SCANCODE_KP_5, "kp_5"},
    {SDL_SCANCODE_KP_6, "kp_6"},           {SDL_SCANCODE_KP_7, "kp_7"},
    {SDL_SCANCODE_KP_8, "kp_8"},           {SDL_SCANCODE_KP_9, "kp_9"},
    {SDL_SCANCODE_APPLICATION, "application"}, {SDL_SCANCODE_MENU, "menu"},
    {SDL_SCANCODE_AC_BACK, "back"},
    {SDL_SCANCODE_LCTRL, "lctrl"},         {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_LALT, "lalt"},           {SDL_SCANCODE_LGUI, "lgui"},
    {SDL_SCANCODE_RCTRL, "rctrl"},         {SDL_SCANCODE_RSHIFT, "rshift"},
    {SDL_SCANCODE_RALT, "ralt"},           {SDL_SCANCODE_RGUI, "rgui"},
};

// The function-local static is built once, even when several threads make the first call together.
// It holds pointers to string literals, so a returned name stays valid for the whole run.
const std::array<const char*, SDL_NUM_SCANCODES>& table() {
    static const std::array<const char*, SDL_NUM_SCANCODES> names = [] {
        // The empty braces set every entry to null; without them the gaps would hold indeterminate
        // pointers.
        std::array<const char*, SDL_NUM_SCANCODES> all{};
        static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                               "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
        // Relies on SDL numbering A to Z without a gap: A is 4, so i = 2 puts "c" at 6.
        for (int i = 0; i < 26; ++i) all[SDL_SCANCODE_A + i] = kLetters[i];
        // SDL puts 1..9 before 0, as the keyboard's top row does.
        static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
        for (int i = 0; i < 10; ++i) all[SDL_SCANCODE_1 + i] = kDigits[i];
        static const char* const kFunctions[] = {"f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                                 "f9",  "f10", "f11", "f12", "f13", "f14", "f15", "f16",
                                                 "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"};
        for (int i = 0; i < 12; ++i) all[SDL_SCANCODE_F1 + i] = kFunctions[i];
        // F13 does not follow F12 in SDL's numbering (F12 is 69, F13 is 104), so one loop over all
        // 24 would write "f13" at 70, which is Print Screen.
        for (int i = 0; i < 12; ++i) all[SDL_SCANCODE_F13 + i] = kFunctions[12 + i];
        for (const Named& named : kNamed) all[named.code] = named.name;
        return all;
    }();
    return names;
}

}  // namespace

const char* keyNameOfScancode(int scancode) {
    // Checked before the cast, since a negative scancode would become a huge index and the array's
    // operator[] checks no bounds.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return nullptr;
    return table()[static_cast<size_t>(scancode)];
}
