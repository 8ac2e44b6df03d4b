// The sysop's console on POSIX: the screen model drawn with ncurses on a terminal that is
// surely the sysop's, and the keys typed there as BIOS key words.
//
// Where it is drawn is settled once, when the console is first needed (the first key check
// or wait; the kit opens its line before either): on the terminal that DOOR_CONSOLE names,
// in any session; nowhere with DOOR_CONSOLE=none; otherwise on standard output when it is a
// terminal and no line has been opened, which is a local session. A line opened after that
// takes the console down again, since the terminal might then be the caller's.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "doorkit/door.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix.h"
#include "platform/screen/screen.h"
#include "platform/sysop_console.h"

// Last, and without its macros: `move` and the like would clash with the standard library.
#define NCURSES_NOMACROS
#include <curses.h>

namespace doorkit {

namespace {

enum class console_state : uint8_t { unsettled, headless, drawn };

constexpr int64_t esc_pause_ms = 100;    // an Esc with nothing after it this long is the Esc key
// A busy door polls far more often than anyone types: its polls look for the sysop's keys
// at most this often (a wait looks at once).
constexpr int64_t key_look_us = 1000;
constexpr size_t pending_size = 32; // bytes typed that are not yet a whole key
constexpr size_t note_size = 160;   // a note for the sysop log

// Terminal types tried, in order, when the sysop's own has no terminfo entry here: the
// terminals that lack one (kitty, alacritty, foot, wezterm, ghostty) all speak xterm.
constexpr const char* fallback_types[] = {"xterm-256color", "xterm"};

volatile sig_atomic_t resized = 0; // SIGWINCH came: the terminal's size is to be read again

// PC colour number (blue is 1) to the curses one (red is 1).
constexpr short curses_colours[8] = {COLOR_BLACK,
                                     COLOR_BLUE,
                                     COLOR_GREEN,
                                     COLOR_CYAN,
                                     COLOR_RED,
                                     COLOR_MAGENTA,
                                     COLOR_YELLOW,
                                     COLOR_WHITE};

struct terminal {
    console_state state = console_state::unsettled;
    bool for_local = false; // drawn on standard output because the session is local
    int fd = -1;            // the terminal, read and written
    FILE* file = nullptr;   // the same, for ncurses
    SCREEN* screen = nullptr;
    bool colours = false;    // the terminal has the eight colours
    bool wide_pairs = false; // more than 64 colour pairs: pair 0 is not needed
    bool utf8 = false;       // the locale writes UTF-8: the PC glyphs can be shown
    bool stale = true;       // the terminal does not show the model as it is
    uint32_t drawn_generation = 0;
    uint32_t bells_rung = 0;
    uint8_t cursor_column = 0, cursor_row = 0;
    int64_t last_draw_ms = 0;
    int64_t keys_looked_us = 0; // when the busy door's polls last looked for keys
    uint8_t pending[pending_size];
    size_t pending_count = 0;
    int64_t pending_at_ms = 0; // when the last byte of `pending` arrived
    console_key_queue keys;
    char note[note_size] = {}; // for the sysop log, given once; "" none
    struct sigaction old_winch {};
};

terminal term;

short colour_pair(int foreground, int background)
{
    const int index = background * 8 + foreground;
    // With only 64 pairs, pair 0 (the terminal's own light grey on black) stands for 0x07.
    return static_cast<short>(term.wide_pairs ? index + 1 : index ^ 7);
}

void start_colours()
{
    if (!has_colors() || start_color() != OK || COLORS < 8)
        return;
    term.colours = true;
    term.wide_pairs = COLOR_PAIRS > 64;
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 8; ++foreground) {
            const short pair = colour_pair(foreground, background);
            if (pair != 0)
                init_pair(pair, curses_colours[foreground], curses_colours[background]);
        }
}

void cell_look(uint8_t attribute, attr_t& attrs, short& pair)
{
    attrs = A_NORMAL;
    pair = 0;
    const int background = door_colour::background_of(attribute);
    if (term.colours)
        pair = colour_pair(attribute & door_colour::foreground_bits, background);
    else if (background != 0)
        attrs |= A_REVERSE;
    if (attribute & door_colour::bright)
        attrs |= A_BOLD;
    if (attribute & door_colour::blink)
        attrs |= A_BLINK;
}

wchar_t glyph(uint8_t character)
{
    if (term.utf8)
        return static_cast<wchar_t>(cp437_to_unicode(character));
    if (character > 0x20 && character < 0x7F)
        return character;
    return character == 0 || character == 0xFF || character == ' ' ? L' ' : L'?';
}

void on_resize(int) { resized = 1; }

// After a resize, curses takes the terminal's new size and draws everything again.
void take_new_size()
{
    resized = 0;
    winsize size{};
    if (ioctl(term.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    erase();
    clearok(curscr, TRUE);
}

void draw_too_narrow()
{
    char text[80];
    console_too_narrow(text, sizeof text, COLS);
    erase();
    mvaddnstr(0, 0, text, COLS);
    refresh();
}

void draw_now()
{
    if (resized)
        take_new_size();
    const screen_model& model = console_screen();
    term.drawn_generation = model.generation;
    term.cursor_column = model.column;
    term.cursor_row = model.row;
    term.stale = false;
    term.last_draw_ms = monotonic_ms();
    if (COLS < screen_columns) {
        term.bells_rung = model.bells;
        draw_too_narrow();
        return;
    }
    const int hidden = console_hidden_rows(LINES);
    const int rows = screen_rows - hidden;
    const int columns = screen_columns;
    for (int row = 0; row < rows && row < LINES; ++row)
        for (int column = 0; column < columns; ++column) {
            const screen_cell& cell = model.cells[row + hidden][column];
            attr_t attrs;
            short pair;
            cell_look(cell.attribute, attrs, pair);
            const wchar_t text[2] = {glyph(cell.character), L'\0'};
            cchar_t shown;
            setcchar(&shown, text, attrs, pair, nullptr);
            // The bottom right cell answers ERR, since nothing may scroll; it is drawn all the
            // same.
            mvadd_wch(row, column, &shown);
        }
    if (model.bells != term.bells_rung)
        beep(); // one bell for a burst: a terminal's bell takes its time anyway
    term.bells_rung = model.bells;
    if (model.row > hidden && model.row - hidden <= LINES && model.column <= columns)
        move(model.row - 1 - hidden, model.column - 1);
    refresh();
}

bool model_changed()
{
    const screen_model& model = console_screen();
    return term.stale || resized || model.generation != term.drawn_generation ||
           model.bells != term.bells_rung || model.column != term.cursor_column ||
           model.row != term.cursor_row;
}

void stop_drawing()
{
    if (term.screen != nullptr) {
        endwin();
        delscreen(term.screen);
        term.screen = nullptr;
        sigaction(SIGWINCH, &term.old_winch, nullptr);
    }
    if (term.file != nullptr)
        std::fclose(term.file); // closes term.fd too
    term.file = nullptr;
    term.fd = -1;
    term.pending_count = 0;
    term.keys.clear();
    term.state = console_state::headless;
}

// Whether the console is drawn now. One drawn only because the session was local goes as
// soon as a line is open, since the terminal might then be the caller's.
bool drawing()
{
    if (term.state == console_state::drawn && term.for_local && lines_ever_opened())
        stop_drawing();
    return term.state == console_state::drawn;
}

// The terminal behind `st`: /dev/tty stands for the controlling terminal, whose device
// number only the kernel's process status tells.
bool real_terminal(struct stat& st)
{
    if (st.st_rdev != makedev(5, 0))
        return true;
    std::FILE* status = std::fopen("/proc/self/stat", "r");
    if (status == nullptr)
        return false;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, status);
    std::fclose(status);
    text[n] = '\0';
    // pid (name) state ppid pgrp session tty_nr: the name may hold blanks and parentheses.
    const char* after_name = std::strrchr(text, ')');
    char state;
    int ppid, pgrp, session;
    unsigned tty;
    if (after_name == nullptr ||
        std::sscanf(after_name + 1, " %c %d %d %d %u", &state, &ppid, &pgrp, &session, &tty) != 5 ||
        tty == 0)
        return false;
    st.st_rdev = makedev(tty >> 8 & 0xFFF, (tty & 0xFF) | (tty >> 12 & 0xFFF00));
    return true;
}

bool start_drawing(const char* path)
{
    term.fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (term.fd < 0)
        return false;
    struct stat st {};
    // Never on the caller's line, whatever DOOR_CONSOLE says.
    if (!isatty(term.fd) || fstat(term.fd, &st) != 0 || !real_terminal(st) || lines_use_file(st)) {
        close(term.fd);
        term.fd = -1;
        return false;
    }
    term.file = fdopen(term.fd, "r+");
    if (term.file == nullptr) {
        close(term.fd);
        term.fd = -1;
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    term.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Ours before curses looks: it then leaves SIGWINCH alone, and a resize wakes the wait.
    struct sigaction winch {};
    winch.sa_handler = on_resize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &term.old_winch);
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        type = "xterm";
    const char* drawn_as = type;
    for (const char* fallback : fallback_types) {
        if (terminfo_known(drawn_as, term.fd))
            break;
        drawn_as = fallback;
    }
    if (drawn_as != type)
        std::snprintf(term.note,
                      sizeof term.note,
                      "no terminfo entry for TERM=%s here: drawn as %s",
                      type,
                      drawn_as);
    term.screen =
        terminfo_known(drawn_as, term.fd) ? newterm(drawn_as, term.file, term.file) : nullptr;
    if (term.screen == nullptr) {
        std::snprintf(term.note,
                      sizeof term.note,
                      "no console: no terminfo entry for TERM=%s, nor for xterm",
                      type);
        sigaction(SIGWINCH, &term.old_winch, nullptr);
        term.file = (std::fclose(term.file), nullptr);
        term.fd = -1;
        return false;
    }
    set_term(term.screen);
    // A terminal that cannot put the cursor where a cell is (TERM=dumb) would show the screen
    // once as a stream of text and never again.
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
        std::snprintf(
            term.note, sizeof term.note, "no console: TERM=%s cannot move the cursor", type);
        stop_drawing();
        return false;
    }
    raw(); // every key is the door's: Ctrl-C too, the sysop has the hang-up hotkey
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    start_colours();
    term.state = console_state::drawn;
    term.stale = true;
    draw_now();
    return true;
}

void decode(bool settled)
{
    while (term.pending_count > 0 && !term.keys.full()) {
        uint16_t key = 0;
        size_t used = 0;
        const int result = key_decode(term.pending, term.pending_count, settled, key, used);
        if (result == 1)
            return;
        if (result == 0)
            term.keys.push(key);
        std::memmove(term.pending, term.pending + used, term.pending_count - used);
        term.pending_count -= used;
    }
}

bool pause_passed() { return monotonic_ms() - term.pending_at_ms >= esc_pause_ms; }

// Reads what the terminal holds now, without waiting, and decodes whole keys.
void read_keys()
{
    if (!drawing())
        return;
    while (term.pending_count < pending_size) {
        pollfd fd{term.fd, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || fd.revents == 0)
            break;
        const ssize_t n =
            read(term.fd, term.pending + term.pending_count, pending_size - term.pending_count);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            break;
        if (n <= 0) {
            stop_drawing(); // the sysop's terminal went away
            return;
        }
        term.pending_count += static_cast<size_t>(n);
        term.pending_at_ms = monotonic_ms();
    }
    if (term.pending_count > 0)
        decode(pause_passed());
}

} // namespace

void terminal_settle()
{
    if (term.state != console_state::unsettled)
        return;
    term.state = console_state::headless;
    const char* choice = std::getenv("DOOR_CONSOLE");
    if (choice != nullptr && *choice != '\0') {
        if (std::strcmp(choice, "none") != 0)
            start_drawing(choice);
        return;
    }
    if (lines_ever_opened() || !isatty(STDOUT_FILENO))
        return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name != nullptr && start_drawing(name))
        term.for_local = true;
}

bool terminal_drawn() { return drawing(); }

namespace {

// Milliseconds from `now_ms` until a changed model is due to be drawn, or -1.
int draw_due_ms(int64_t now_ms)
{
    return console_draw_due_ms(drawing() && model_changed(), term.last_draw_ms, now_ms);
}

void draw_if_due(int64_t now_ms)
{
    if (draw_due_ms(now_ms) == 0)
        draw_now();
}

} // namespace

int terminal_draw_ms() { return draw_due_ms(monotonic_ms()); }

void terminal_draw() { draw_if_due(monotonic_ms()); }

int terminal_poll_fd() { return drawing() && !term.keys.full() ? term.fd : -1; }

void terminal_after_poll() { read_keys(); }

bool terminal_key_ready() { return drawing() && term.keys.count > 0; }

int terminal_settle_ms()
{
    if (!drawing() || term.pending_count == 0)
        return -1;
    const int64_t left = term.pending_at_ms + esc_pause_ms - monotonic_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

void terminal_decode_settled()
{
    if (drawing())
        decode(pause_passed());
}

int terminal_suspend()
{
    if (!drawing())
        return -1;
    endwin();
    return term.fd;
}

void terminal_resume()
{
    if (!drawing())
        return;
    // What the program left on the terminal is gone only once curses forgets what it drew.
    clearok(curscr, TRUE);
    term.pending_count = 0;
    term.stale = true;
    draw_now();
}

bool console_take_note(char* text, size_t size)
{
    terminal_settle();
    if (term.note[0] == '\0' || size == 0)
        return false;
    std::snprintf(text, size, "%s", term.note);
    term.note[0] = '\0';
    return true;
}

void terminal_close()
{
    if (drawing())
        stop_drawing();
}

// --- the console operations that come from the platform ---

uint16_t console_key_waiting()
{
    terminal_settle();
    if (drawing()) {
        // One reading of the clock for both: this runs in every poll.
        const int64_t now = monotonic_us();
        draw_if_due(now / 1000);
        if (now - term.keys_looked_us >= key_look_us) {
            term.keys_looked_us = now;
            read_keys();
        }
    }
    return term.keys.front();
}

uint16_t console_take_key()
{
    terminal_settle();
    read_keys();
    return term.keys.take();
}

void console_sysop_text(const char* text)
{
    if (drawing()) {
        screen_model& model = console_screen();
        for (; *text != '\0'; ++text) {
            // DOS wrote its standard output in text mode: a line feed began a new line.
            if (*text == '\n')
                screen_put_char(model, '\r');
            screen_put_char(model, static_cast<uint8_t>(*text));
        }
        return;
    }
    // A host that runs the door on one pty (ENiGMA's io: stdio) gives it as standard error
    // too: then there is nowhere the caller would not see the text, and it is not shown. A
    // socket is a caller's whether or not a DOOR_COM says so (socat, inetd, a systemd socket
    // unit): no sysop reads a screen through one.
    const auto callers = [](int fd) {
        struct stat st {};
        return fstat(fd, &st) != 0 || S_ISSOCK(st.st_mode) || lines_use_file(st);
    };
    std::FILE* out = stdout;
    if (callers(STDOUT_FILENO))
        out = callers(STDERR_FILENO) ? nullptr : stderr;
    if (out == nullptr)
        return;
    std::fputs(text, out);
    std::fflush(out);
}

} // namespace doorkit
