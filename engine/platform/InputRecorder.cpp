// InputRecorder.cpp: the input a run receives, written as an input file.
#include "platform/InputRecorder.h"

#include <cerrno>
#include <cstring>

InputRecorder::~InputRecorder() {
    std::string ignored;
    close(ignored);
}

bool InputRecorder::open(const std::string& path, std::string& error) {
    std::string ignored;
    close(ignored);
    m_file = std::fopen(path.c_str(), "w");
    if (m_file == nullptr) {
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    m_path = path;
    m_frame = 1;
    m_lastEventFrame = 0;
    m_writeError.clear();
    return true;
}

void InputRecorder::write(const std::string& line) {
    if (m_file == nullptr) return;
    if ((std::fputs(line.c_str(), m_file) < 0 || std::fputc('\n', m_file) == EOF || std::fflush(m_file) != 0) &&
        m_writeError.empty()) {
        m_writeError = std::string("cannot write to ") + m_path + " (" + std::strerror(errno) + ")";
    }
}

void InputRecorder::record(InputEvent event) {
    if (m_file == nullptr) return;
    if (event.kind == InputEvent::Kind::Text) {
        // The window never reports control characters as text (Backspace and Return are
        // keys); a line could not hold them.
        std::string printable;
        for (const char c : event.text) {
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) printable += c;
        }
        if (printable.empty()) return;
        event.text = printable;
    }
    event.frame = m_frame;
    m_lastEventFrame = m_frame;
    write(InputScript::format(event));
}

void InputRecorder::note(const std::string& text) { write("# " + text); }

bool InputRecorder::close(std::string& error) {
    if (m_file == nullptr) return true;
    if (std::fclose(m_file) != 0 && m_writeError.empty()) {
        m_writeError = std::string("cannot write to ") + m_path + " (" + std::strerror(errno) + ")";
    }
    m_file = nullptr;
    error = m_writeError;
    return m_writeError.empty();
}
