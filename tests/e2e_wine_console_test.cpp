// The sysop's console of vok_door.exe under wine, on a tmux pane as wine's console needs, beside
// the POSIX vok_door on a pane of the same size: the same board, the same caller on a telnet
// line, the same keys, and the same cells on both screens at every step. Skipped where the
// Windows build is not there (make test builds it first).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

const std::string windows_door = std::string(SOURCE_DIR) + "/build-windows/app/vok_door.exe";
const std::string wine_prefix = std::string(SOURCE_DIR) + "/build-windows/wine";
const std::string resizer =
    std::string(SOURCE_DIR) + "/build-windows/tests/win32_console_resizer.exe";

// A path of this machine as wine names it.
std::string on_drive_z(const std::string& path)
{
    std::string name = "Z:" + path;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A screen cell as the sysop sees it, the look taken back to a PC attribute: the two consoles
// say the same look in other words (bold or a bright colour; blink, or on Windows, which has
// no blink, a bright background; the terminal's default colours or light grey on black).
struct cell {
    std::string glyph; // UTF-8
    int attribute;     // PC attribute; -1 for a colour no PC has
    bool operator==(const cell&) const = default;
};
using grid = std::vector<std::vector<cell>>;

struct sgr_state {
    int foreground = -1, background = -1; // -1 the terminal's default
    bool bold = false, blink = false, reverse = false;

    void apply(const std::string& parameters)
    {
        std::vector<int> p;
        std::istringstream in(parameters);
        for (std::string n; std::getline(in, n, ';');)
            p.push_back(n.empty() ? 0 : std::stoi(n));
        if (p.empty())
            p.push_back(0);
        for (size_t i = 0; i < p.size(); ++i) {
            const int n = p[i];
            if (n == 0)
                *this = sgr_state{};
            else if (n == 1)
                bold = true;
            else if (n == 5)
                blink = true;
            else if (n == 7)
                reverse = true;
            else if (n == 22)
                bold = false;
            else if (n == 25)
                blink = false;
            else if (n == 27)
                reverse = false;
            else if (n >= 30 && n <= 37)
                foreground = n - 30;
            else if (n == 39)
                foreground = -1;
            else if (n >= 40 && n <= 47)
                background = n - 40;
            else if (n == 49)
                background = -1;
            else if (n >= 90 && n <= 97)
                foreground = n - 90 + 8;
            else if (n >= 100 && n <= 107)
                background = n - 100 + 8;
            else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (n == 38 ? foreground : background) = p[i + 2];
                i += 2;
            }
        }
    }

    int attribute() const
    {
        // ANSI numbers red 1 and blue 4; the PC's blue 1 and red 4.
        static constexpr int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int fg = foreground < 0 ? 7 : foreground;
        int bg = background < 0 ? 0 : background;
        if (reverse)
            std::swap(fg, bg);
        if (fg > 15 || bg > 15)
            return -1;
        return pc[fg & 7] | (fg > 7 || bold ? 0x08 : 0) | pc[bg & 7] << 4 |
               (bg > 7 || blink ? 0x80 : 0);
    }
};

// The cells of `capture-pane -p -e -N`; cells it leaves out (never written, or erased) are
// blanks in 0x07.
grid cells_of(const std::string& capture, size_t columns, size_t rows)
{
    grid g(rows, std::vector<cell>(columns, cell{" ", 0x07}));
    sgr_state state;
    size_t row = 0, column = 0;
    for (size_t i = 0; i < capture.size() && row < rows;) {
        const auto byte = static_cast<unsigned char>(capture[i]);
        if (byte == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            const size_t end = capture.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                     "abcdefghijklmnopqrstuvwxyz",
                                                     i + 2);
            if (end == std::string::npos)
                break;
            if (capture[end] == 'm')
                state.apply(capture.substr(i + 2, end - i - 2));
            i = end + 1;
            continue;
        }
        if (byte == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        if (column < columns)
            g[row][column] = cell{capture.substr(i, length), state.attribute()};
        ++column;
        i += length;
    }
    return g;
}

std::string text_of(const std::vector<cell>& row)
{
    std::string text;
    for (const cell& c : row)
        text += c.glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string attributes_of(const std::vector<cell>& row)
{
    std::string text;
    char hex[4];
    for (const cell& c : row) {
        std::snprintf(hex, sizeof hex, "%02X ", c.attribute & 0xFF);
        text += c.attribute < 0 ? "?? " : hex;
    }
    return text;
}

// The rows in which two screens differ, each side's text and attributes.
std::string differences(const grid& posix, const grid& windows)
{
    std::string out;
    for (size_t r = 0; r < posix.size() && r < windows.size(); ++r)
        if (posix[r] != windows[r])
            out += "row " + std::to_string(r + 1) + "\n  posix:   " + text_of(posix[r]) +
                   "\n  windows: " + text_of(windows[r]) +
                   "\n  posix:   " + attributes_of(posix[r]) +
                   "\n  windows: " + attributes_of(windows[r]) + "\n";
    return out;
}

// One door in a tmux pane of its own, its caller on a telnet line the door connects to (as a
// BBS that cannot pass a socket has it do), in a node directory of its own. The Windows door
// that is to be resized runs under win32_console_resizer.
class console_door {
public:
    console_door(bool windows,
                 const std::vector<std::string>& downloads,
                 int columns,
                 int rows,
                 bool resizable = false)
        : windows_(windows), pane_columns_(columns), pane_rows_(rows), columns_(columns),
          rows_(rows)
    {
        put_board(node_, downloads);
        node_.put("DORINFO1.DEF", dorinfo("COM1", "38400 BAUD,N,8,1"));
        int port = 0;
        listener_ = loopback_listener(port);
        // POSIX draws a remote session's console only where the sysop names it; Windows
        // draws on its console unless told not to.
        const std::string settings =
            "LANG=C.UTF-8 DOOR_COM1=telnet:tcp:127.0.0.1:" + std::to_string(port) +
            (windows ? " WINEPREFIX=" + shell_quoted(wine_prefix) + " " +
                           shell_quoted(std::string(SOURCE_DIR) + "/scripts/wine-run") + " " +
                           (resizable ? shell_quoted(resizer) + " '..\\console.size' " +
                                            shell_quoted(on_drive_z(windows_door))
                                      : shell_quoted(windows_door))
                     : " DOOR_CONSOLE=/dev/tty " + shell_quoted(VOK_DOOR));
        started_ = door_.start(tmux_, settings, columns, rows);
    }
    ~console_door()
    {
        if (caller_ >= 0)
            close(caller_);
        close(listener_);
        tmux_.kill_server();
        // Wine goes with its pane's hang-up, and its wineserver a few seconds after its last
        // program.
        door_.kill_if_running();
    }
    console_door(const console_door&) = delete;
    console_door& operator=(const console_door&) = delete;

    const char* name() const { return windows_ ? "windows" : "posix"; }

    // Whether the door came up and called its caller; the first wine start in a fresh prefix
    // takes its time.
    bool connected()
    {
        pollfd p{listener_, POLLIN, 0};
        if (!started_ || poll(&p, 1, 120'000) != 1)
            return false;
        caller_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return caller_ >= 0;
    }
    bool caller_reads(const std::string& text)
    {
        return read_until(caller_, text, caller_bytes_, seen_);
    }
    void caller_types(const std::string& text)
    {
        seen_ = caller_bytes_.size();
        put(caller_, text);
    }
    void sysop_types(const std::string& keys)
    {
        seen_ = caller_bytes_.size();
        tmux_.send(keys);
    }
    bool screen_shows(const std::string& text) const { return tmux_.wait_for_screen(text); }
    // Waits until the console's row `row` (from 0) reads `text`.
    bool row_shows(size_t row, const std::string& text) const
    {
        for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
            const grid now = cells();
            if (row < now.size() && text_of(now[row]) == text)
                return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }

    // The console's cells: on Windows the top left of the pane, which keeps its size.
    grid cells() const
    {
        grid pane = cells_of(
            tmux_.cells(), static_cast<size_t>(pane_columns_), static_cast<size_t>(pane_rows_));
        pane.resize(static_cast<size_t>(rows_));
        for (auto& row : pane)
            row.resize(static_cast<size_t>(columns_));
        return pane;
    }
    std::pair<int, int> cursor() const { return tmux_.cursor(); }
    // The sysop gives the console another size: the pane's on POSIX; on Windows the console's,
    // through the resizer, as wine's console never takes its pane's; whether it was done.
    bool resize(int columns, int rows)
    {
        columns_ = columns;
        rows_ = rows;
        if (!windows_) {
            pane_columns_ = columns;
            pane_rows_ = rows;
            return tmux_.resize(columns, rows);
        }
        const std::string size = node_.root() + "/console.size";
        std::ofstream(size + ".new") << columns << " " << rows << "\n";
        fs::rename(size + ".new", size);
        for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
            if (fs::exists(size + ".done"))
                return fs::remove(size + ".done");
            poll(nullptr, 0, 20);
        }
        return false;
    }
    std::string exit_status() const { return door_.exit_status(); }
    // Everything the caller got, once the door has let the line go.
    std::string caller_bytes()
    {
        read_until_closed(caller_, caller_bytes_);
        return caller_bytes_;
    }

private:
    bool windows_;
    int pane_columns_, pane_rows_;
    int columns_, rows_; // the console's size
    node_dir node_;
    tmux_server tmux_{node_.root() + "/tmux"};
    pane_door door_{node_};
    int listener_ = -1, caller_ = -1;
    bool started_ = false;
    std::string caller_bytes_;
    size_t seen_ = 0; // what the caller got before the last keys of either side
};

// The POSIX door and the Windows door side by side, played the same session.
class e2e_wine_console : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(windows_door))
            GTEST_SKIP() << "no Windows build: make windows";
    }

    void start(const std::vector<std::string>& downloads,
               int columns = 80,
               int rows = 25,
               bool resizable = false)
    {
        posix_ = std::make_unique<console_door>(false, downloads, columns, rows);
        windows_ = std::make_unique<console_door>(true, downloads, columns, rows, resizable);
        for (console_door* door : doors())
            ASSERT_TRUE(door->connected()) << door->name() << ": the door never connected";
    }
    std::array<console_door*, 2> doors() { return {posix_.get(), windows_.get()}; }

    // Each step: what both sides do, then what both screens must show before they are compared.
    void step(const std::string& what,
              const std::function<void(console_door&)>& act,
              const std::string& shown)
    {
        step(what, act, [&](const console_door& d) { return d.screen_shows(shown); });
    }
    void step(const std::string& what,
              const std::function<void(console_door&)>& act,
              const std::function<bool(const console_door&)>& shown)
    {
        SCOPED_TRACE(what);
        for (console_door* door : doors())
            act(*door);
        for (console_door* door : doors())
            ASSERT_TRUE(shown(*door)) << door->name() << ": " << text_of_screen(*door);
        expect_same_screens();
    }

    // The two screens come to the same cells, the cursor on the same one; what they showed
    // when they did not.
    void expect_same_screens()
    {
        grid posix, windows;
        std::pair<int, int> posix_cursor, windows_cursor;
        for (int waited = 0; waited < settle_timeout_ms; waited += 50) {
            posix = posix_->cells();
            windows = windows_->cells();
            posix_cursor = posix_->cursor();
            windows_cursor = windows_->cursor();
            if (posix == windows && posix_cursor == windows_cursor)
                break;
            poll(nullptr, 0, 50);
        }
        EXPECT_TRUE(posix == windows) << differences(posix, windows);
        EXPECT_EQ(windows_cursor, posix_cursor);
    }

    static std::string text_of_screen(const console_door& door)
    {
        std::string text;
        for (const auto& row : door.cells())
            text += text_of(row) + "\n";
        return text;
    }

    std::unique_ptr<console_door> posix_, windows_;
};

// A caller whose name holds letters and signs of code page 437 beyond ASCII.
const std::vector<std::string> smith_downloads = {
    "03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
    "03/05/1992 D:\\FILES\\UTILS\\PKZIP.EXE - JOHN SMITH",
    "03/07/1992 D:\\FILES\\ART\\SMITHART.ZIP - REN\x90 \x80\x87\x99\x9A\xE1\xF8 "
    "\xB0\xB1\xB2\xDB\xC9\xCD\xBB",
};

const std::string name_row =
    "John Smith of Leeds, Uk at 38400 baud                                [Line: 1]";
const std::string help_row = "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS";

} // namespace

TEST_F(e2e_wine_console, the_status_line_hotkeys_chat_and_a_listing_show_the_same_cells_as_on_posix)
{
    start(smith_downloads);
    step(
        "the first question",
        [](console_door& d) { EXPECT_TRUE(d.caller_reads("(\"U\" or \"D\"): ")) << d.name(); },
        "[F9]=Help");
    {
        // What both show: the status rows in black on light grey.
        const grid screen = windows_->cells();
        EXPECT_EQ(text_of(screen[23]), name_row);
        EXPECT_EQ(text_of(screen[24]),
                  "Security: 100    Time: 45 mins         [ANSI]                        [F9]=Help");
        for (size_t row : {23u, 24u})
            for (const cell& c : screen[row])
                EXPECT_EQ(c.attribute, 0x70) << "row " << row + 1;
        EXPECT_EQ(text_of(screen[2]), " Search the Upload or Download log?  (\"U\" or \"D\"):");
        EXPECT_EQ(screen[2][1].attribute, 0x0B);
    }
    step(
        "F9, the help page", [](console_door& d) { d.sysop_types("F9"); }, help_row);
    step(
        "F1 and Up: the normal page with a minute more",
        [](console_door& d) { d.sysop_types("F1 Up"); },
        "Time: 46 mins");
    step(
        "Down twice", [](console_door& d) { d.sysop_types("Down Down"); }, "Time: 44 mins");
    step(
        "Alt-N: the SN flag", [](console_door& d) { d.sysop_types("M-n"); }, "[SN] [ANSI]");
    step(
        "Alt-K: the caller's keyboard off, the alert blinking",
        [](console_door& d) { d.sysop_types("M-k"); },
        "[Keyboard]");
    {
        const grid screen = windows_->cells();
        EXPECT_EQ(screen[23][57], (cell{"[", 0xF0}));
    }
    step(
        "Alt-K again", [](console_door& d) { d.sysop_types("M-k"); }, name_row);

    step(
        "Alt-C: chat begins",
        [](console_door& d) {
            d.sysop_types("M-c");
            EXPECT_TRUE(d.caller_reads("Sysop breaking in for chat...")) << d.name();
        },
        "Sysop breaking in for chat...");
    step(
        "the sysop types",
        [](console_door& d) {
            d.sysop_types("-l 'hi there'");
            EXPECT_TRUE(d.caller_reads("hi there")) << d.name();
        },
        "hi there");
    step(
        "the caller answers on a line of its own",
        [](console_door& d) { d.caller_types("\rhello sysop"); },
        "hello sysop");
    {
        const grid screen = windows_->cells();
        EXPECT_EQ(text_of(screen[5]), "hi there");
        EXPECT_EQ(screen[5][0].attribute, 0x0C);
        EXPECT_EQ(text_of(screen[6]), "hello sysop");
        EXPECT_EQ(screen[6][0].attribute, 0x0F);
    }
    step(
        "the caller's lines scroll the door's window above the status line",
        [](console_door& d) {
            // A line at a time: chat takes a key a pass, and a full input ring drops the rest.
            for (int i = 1; i <= 20; ++i) {
                d.caller_types("\rline " + std::to_string(i));
                EXPECT_TRUE(d.caller_reads("line " + std::to_string(i))) << d.name();
            }
        },
        "line 20");
    {
        const grid screen = windows_->cells();
        EXPECT_EQ(text_of(screen[1]), "hi there"); // four rows up
        EXPECT_EQ(text_of(screen[22]), "line 20");
        EXPECT_EQ(text_of(screen[23]), name_row);
    }
    step(
        "Esc ends chat",
        [](console_door& d) {
            d.sysop_types("Escape");
            EXPECT_TRUE(d.caller_reads("Chat mode ended...")) << d.name();
        },
        "Chat mode ended...");

    step(
        "the caller searches",
        [](console_door& d) {
            d.caller_types("D");
            EXPECT_TRUE(d.caller_reads("search for in the log file: ")) << d.name();
            d.caller_types("smith\r");
        },
        "Press any key to continue...");
    {
        const std::string screen = text_of_screen(*windows_);
        EXPECT_NE(screen.find("SMITHART.ZIP         RENÉ ÇçÖÜß° ░▒▓█╔═╗"), std::string::npos)
            << screen;
    }
    step(
        "Alt-C and Alt-C again: a chat ended by its own key",
        [](console_door& d) {
            d.sysop_types("M-c");
            EXPECT_TRUE(d.caller_reads("Sysop breaking in for chat...")) << d.name();
            d.sysop_types("M-c");
            EXPECT_TRUE(d.caller_reads("Chat mode ended...")) << d.name();
        },
        "Chat mode ended...");

    for (console_door* door : doors())
        door->sysop_types("M-h");
    EXPECT_EQ(posix_->exit_status(), "2\n");
    EXPECT_EQ(windows_->exit_status(), "2\n");
    EXPECT_EQ(windows_->caller_bytes(), posix_->caller_bytes());
}

// A console of another size than the screen's: the door fits the screen into it as on POSIX
// (the status rows kept whole on a short one, a line that says so on a narrow one).
TEST_F(e2e_wine_console, a_console_of_another_size_shows_the_same_cells_as_on_posix)
{
    struct size_case {
        int columns, rows;
        size_t row;        // the pane's row that shows it, from 0
        std::string shown; // what the first draw shows there
    };
    const size_case cases[] = {
        {80, 24, 22, name_row},
        {100, 30, 23, name_row},
        {60, 25, 0, "The console needs 80 columns; this terminal has 60."},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        start(smith_downloads, c.columns, c.rows);
        step(
            "the first question",
            [](console_door& d) { EXPECT_TRUE(d.caller_reads("(\"U\" or \"D\"): ")) << d.name(); },
            c.shown);
        EXPECT_EQ(text_of(windows_->cells()[c.row]), c.shown);
        for (console_door* door : doors())
            door->sysop_types("M-h");
        EXPECT_EQ(posix_->exit_status(), "2\n");
        EXPECT_EQ(windows_->exit_status(), "2\n");
        posix_.reset();
        windows_.reset();
    }
}

// The sysop resizes the console during the session: the door fits the screen into the new
// size at once, as on POSIX, and comes back whole at 80 x 25.
TEST_F(e2e_wine_console, a_resized_console_shows_the_same_cells_as_on_posix)
{
    if (!fs::exists(resizer))
        GTEST_SKIP() << "no Windows build: make windows";
    start(smith_downloads, 80, 25, true);
    step(
        "the first question",
        [](console_door& d) { EXPECT_TRUE(d.caller_reads("(\"U\" or \"D\"): ")) << d.name(); },
        "[F9]=Help");
    struct size_case {
        int columns, rows;
        size_t row;        // the console's row that shows it, from 0
        std::string shown; // what the console shows there
    };
    const size_case cases[] = {
        {80, 24, 22, name_row},
        {60, 25, 0, "The console needs 80 columns; this terminal has 60."},
        {80, 25, 23, name_row},
        {80, 20, 18, name_row},
    };
    for (const size_case& c : cases) {
        const std::string size = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        step(
            size,
            [&](console_door& d) { EXPECT_TRUE(d.resize(c.columns, c.rows)) << d.name(); },
            [&](const console_door& d) { return d.row_shows(c.row, c.shown); });
    }
    step(
        "F9 on the short console", [](console_door& d) { d.sysop_types("F9"); }, help_row);
    for (console_door* door : doors())
        door->sysop_types("M-h");
    EXPECT_EQ(posix_->exit_status(), "2\n");
    EXPECT_EQ(windows_->exit_status(), "2\n");
}
