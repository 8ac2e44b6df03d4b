// What the caller's terminal shows: the line's bytes fed into libvterm, read back as PC
// characters and attributes so that tests compare them with what the door meant to show.
#pragma once
#include <cstdint>
#include <string>

struct VTerm;
struct VTermScreen;

class caller_terminal {
public:
    // ansi and avatar: BBS terminals, which clear on a form feed. xterm: xterm and its kin
    // (PuTTY, tmux, web terminals), which take a form feed as a line feed.
    enum class mode { ansi, avatar, xterm };

    // `utf8`: the terminal takes UTF-8, as today's desktop and web terminals do, rather than
    // one byte per character.
    explicit caller_terminal(mode terminal_mode = mode::ansi,
                             int rows = 25,
                             int columns = 80,
                             bool utf8 = false);
    ~caller_terminal();
    caller_terminal(const caller_terminal&) = delete;
    caller_terminal& operator=(const caller_terminal&) = delete;

    // Feeds bytes as they came off the line. A form feed clears the screen, except on xterm;
    // an AVATAR terminal also sets its colour back to 3, as AVATAR terminals do, and takes
    // AVATAR's colour, cursor, clear-to-end-of-line and repeat codes.
    void feed(const std::string& bytes);

    // The text of a row (from 0), trailing blanks dropped.
    std::string row_text(int row) const;
    // The character a cell shows, as Unicode; a blank for an empty cell.
    char32_t glyph(int row, int column) const;
    // The PC attribute the terminal shows a cell in.
    uint8_t attribute(int row, int column) const;
    int cursor_row() const;
    int cursor_column() const;

private:
    void write(const std::string& bytes);
    void set_attribute(uint8_t attribute);

    mode mode_;
    VTerm* vt_;
    VTermScreen* screen_;
    int avatar_state_ = 0;    // where in an AVATAR code the next byte falls; 0 outside one
    uint8_t avatar_held_ = 0; // a byte of the code kept for its end
};
