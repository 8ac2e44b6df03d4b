// The built vok_door run as a BBS runs it: in a node directory of its own with the drop
// file, vok_door.cfg, ignore.cfg and the logs, the caller on a line the test holds.
#pragma once
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/host_drop_files.h"
#include "tests/spawned.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace spawned;

// What one entry of a directory is: its kind, bytes and permissions.
struct entry_state {
    char kind; // f file, d directory, p fifo, l link, ? other
    std::string bytes;
    unsigned mode;
    bool operator==(const entry_state&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const entry_state& e)
{
    return out << e.kind << " " << std::oct << e.mode << std::dec << " "
               << testing::PrintToString(e.bytes);
}

// A scratch root with the node directory the door runs in, and room beside it for what
// the test keeps out of the node (the door's standard output and error).
class node_dir {
public:
    node_dir()
    {
        char name[] = "/tmp/e2e_node_XXXXXX";
        if (mkdtemp(name) != nullptr)
            root_ = name;
        fs::create_directory(path());
    }
    ~node_dir()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    node_dir(const node_dir&) = delete;
    node_dir& operator=(const node_dir&) = delete;

    std::string root() const { return root_; }
    std::string path() const { return root_ + "/node"; }
    std::string file(const std::string& name) const { return path() + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const { return slurp(file(name)); }

    // Every entry of the node directory, for "nothing else changed".
    std::map<std::string, entry_state> snapshot() const
    {
        std::map<std::string, entry_state> entries;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(path(), error)) {
            struct stat st {};
            const std::string where = entry.path().string();
            lstat(where.c_str(), &st);
            char kind = S_ISREG(st.st_mode)    ? 'f'
                        : S_ISDIR(st.st_mode)  ? 'd'
                        : S_ISFIFO(st.st_mode) ? 'p'
                        : S_ISLNK(st.st_mode)  ? 'l'
                                               : '?';
            entries[entry.path().filename().string()] = entry_state{
                kind, kind == 'f' ? slurp(where) : "", static_cast<unsigned>(st.st_mode & 07777)};
        }
        return entries;
    }

private:
    std::string root_;
};

// What start-up says when the node directory, its current directory, holds no drop file.
inline std::string no_drop_file_text(const node_dir& node)
{
    return "Critical Error [DoorKit]: Door caller information file missing.\n\n"
           "DoorKit: no caller information file (DORINFO1.DEF or a lone DORINFO*.DEF, chain.txt, "
           "sfdoors.dat, door.sys, callinfo.bbs, door32.sys, in any case) is in ./ (" +
           node.path() + ").\n";
}

// The files of a small board: vok_door.cfg, an empty ignore.cfg and the two logs.
inline void put_board(const node_dir& node,
                      const std::vector<std::string>& download,
                      const std::vector<std::string>& upload = {
                          "04/01/1992 D:\\UPLOADS\\TEXT\\FAQ.TXT - SUE STORM"})
{
    node.put("vok_door.cfg", crlf({"DOWNLOAD.LOG", "UPLOAD.LOG"}));
    node.put("ignore.cfg", "");
    node.put("DOWNLOAD.LOG", crlf(download));
    node.put("UPLOAD.LOG", crlf(upload));
}

// The board of the door's scenario tests: two of its three downloads have CHESS in them.
inline const std::vector<std::string> chess_downloads = {
    "03/04/1992 D:\\UPLOADS\\GAMES\\CHESS.ZIP - SOME CALLER",
    "03/05/1992 D:\\FILES\\UTILS\\PKZIP.EXE - JOHN SMITH",
    "03/06/1992 D:\\FILES\\GAMES\\CHESSNET.ZIP - JEAN-LUC PICARD",
};

// DORINFO1.DEF for John Smith of Leeds, ANSI, 45 minutes, at `speed` on `com`.
inline std::string dorinfo(const std::string& com = "COM2",
                           const std::string& speed = "2400 BAUD,N,8,1")
{
    return crlf({"VOK BBS",
                 "JANE",
                 "SYSOP",
                 com,
                 speed,
                 " 0",
                 "JOHN",
                 "SMITH",
                 "LEEDS, UK",
                 "1",
                 "100",
                 "45"});
}

// The short DOOR.SYS: name, COM port, speed, minutes, graphics.
inline std::string short_door_sys(const std::string& name = "JOHN SMITH",
                                  const std::string& com = "2",
                                  const std::string& speed = "2400",
                                  int minutes = 45)
{
    return crlf({name, com, speed, std::to_string(minutes), "GR"});
}

// CHAIN.TXT as the kit writes it back: names capitalised (the password kept as typed), the time in
// seconds with two decimals, line 15 from the session's speed.
inline std::string chain_txt_written(const std::string& name,
                                     int minutes,
                                     const std::string& speed = "2400",
                                     const std::string& com = "2")
{
    std::vector<std::string> lines = chain_txt_lines(name, minutes * 60, speed, com);
    lines[1] = "Johnny";
    lines[3] = "Ka1xyz";
    lines[14] = speed == "KB" ? "0" : "1";
    std::string capitalised;
    bool word_start = true;
    for (char c : name) {
        capitalised += static_cast<char>(word_start ? std::toupper(static_cast<unsigned char>(c))
                                                    : std::tolower(static_cast<unsigned char>(c)));
        word_start = c == ' ';
    }
    lines[2] = capitalised;
    return crlf(lines);
}

// Runs vok_door in the node directory. The line and the console come from `env` alone:
// the test's own DOOR_ variables never reach it. Standard output and error go to files
// beside the node.
// A door that a failed test never waited for is killed with it.
struct door_process {
    pid_t pid = -1;
    std::string out_path, err_path;

    door_process() = default;
    door_process(door_process&& other) noexcept
        : pid(std::exchange(other.pid, -1)), out_path(std::move(other.out_path)),
          err_path(std::move(other.err_path))
    {
    }
    door_process& operator=(door_process&& other) noexcept
    {
        std::swap(pid, other.pid);
        out_path = std::move(other.out_path);
        err_path = std::move(other.err_path);
        return *this;
    }
    ~door_process()
    {
        if (pid > 0 && kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);
    }
    std::string out() const { return slurp(out_path); }
    std::string err() const { return slurp(err_path); }
    // The exit code; the process is gone afterwards, whatever it was.
    int wait(int timeout_ms = settle_timeout_ms)
    {
        const int code = wait_exit(pid, timeout_ms);
        pid = -1;
        return code;
    }
};

inline door_process start_door(const node_dir& node,
                               std::vector<std::string> env,
                               std::vector<std::pair<int, int>> fds = {},
                               const std::string& tag = "",
                               std::vector<std::string> args = {},
                               const std::string& directory = "")
{
    door_process door;
    door.out_path = node.root() + "/stdout" + tag;
    door.err_path = node.root() + "/stderr" + tag;
    const int out = open(door.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(door.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    spawn_options o;
    o.program = VOK_DOOR;
    o.args = std::move(args);
    o.clean_door_env = true;
    o.env = std::move(env);
    o.env.push_back("COMSPEC");
    o.directory = directory.empty() ? node.path() : directory;
    o.out = out;
    o.err = err;
    o.fds = std::move(fds);
    door.pid = spawn(o);
    close(out);
    close(err);
    return door;
}

// A door in a pane of a tmux server, run from the node directory with none of the test's own
// DOOR_ variables; beside the node, its pid and the exit status the pane's shell saw.
struct pane_door {
    const node_dir& node;

    std::string pid_file() const { return node.root() + "/pid"; }
    std::string status_file() const { return node.root() + "/status"; }
    // Runs `command` (settings and the program, shell words) under env in a new pane.
    bool start(tmux_server& tmux, const std::string& command, int columns, int rows) const
    {
        const std::string door =
            "cd " + shell_quoted(node.path()) +
            " && for v in $(env | sed -n 's/^\\(DOOR_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset $v; done"
            " && echo $$ > " +
            shell_quoted(pid_file()) + " && exec env " + command;
        return tmux.start("sh -c " + shell_quoted(door) + "; echo $? > " +
                              shell_quoted(status_file()),
                          columns,
                          rows);
    }
    // The exit status as the shell printed it ("2\n"); "" when none came in time.
    std::string exit_status() const { return wait_for_text(status_file()); }
    // A door whose test failed before it ended is not left behind.
    void kill_if_running() const
    {
        const std::string pid = slurp(pid_file());
        if (!pid.empty() && slurp(status_file()).empty() && kill(std::stoi(pid), 0) == 0)
            kill(std::stoi(pid), SIGKILL);
    }
};

// --- what the caller receives, as the door's scenario tests spell it ---

inline const std::string ansi_reset = "\x1b[0;0;37;40m";
// The clear of an ANSI caller's screen: the form feed, then erase and home.
inline const std::string ansi_clear = "\x0c\x1b[2J\x1b[H";
// A colour of the door's, sent as a change from another of its colours: all of them are
// bright, so only the first after the reset carries the bold.
inline std::string ansi(int attribute)
{
    static const char* const codes[] = {"",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "\x1b[34m",
                                        "\x1b[32m",
                                        "\x1b[36m",
                                        "\x1b[31m",
                                        "\x1b[35m",
                                        "\x1b[33m",
                                        "\x1b[37m"};
    return codes[attribute];
}

// The title, the two questions with the caller's answers echoed.
inline std::string title_and_questions(const std::string& choice, const std::string& text)
{
    return ansi_reset + ansi_clear + "\x1b[1;34m" + "\n\r Upload/Download Log Search Door" +
           ansi(11) + "\n\r Search the Upload or Download log?  (\"U\" or \"D\"): " + ansi(14) +
           choice + "\n\r" + ansi(11) +
           "\n\r Enter the text to search for in the log file: " + ansi(14) + text + "\n\r";
}

// The title and the first question, before the caller answers.
inline std::string first_question()
{
    const std::string both = title_and_questions("D", "");
    return both.substr(0, both.find("D\n\r"));
}

// The earliest entry and the headings of the first page.
inline std::string listing_head(const std::string& earliest_date, bool download = true)
{
    return ansi(11) + ansi_clear + "\n\r Earliest entry in log file: " + ansi(13) + " " +
           earliest_date + "\n\r" + ansi(9) + "\n\r\n\r Date:            File Name:           " +
           (download ? "Downloaded By: \n\r" : "Uploaded By: \n\r") + ansi(11);
}

// One row; the file name as the door cuts it (padded to 13), the user in column 40.
inline std::string
listing_row(const std::string& date, std::string file_name, const std::string& user)
{
    file_name.resize(std::max<size_t>(file_name.size(), 13), ' ');
    return ansi(10) + "\n\r " + date + ansi(11) + "       " + file_name + ansi(12) +
           std::string(21 - file_name.size(), ' ') + user;
}

inline std::string listing_total(int matches)
{
    return ansi(9) + "\n\r\n\r Total matches found: " + ansi(14) + std::to_string(matches) +
           ansi(13) + "\n\r\n\r Press any key to continue...";
}

inline const std::string page_prompt =
    ansi(13) + "\n\r\n\r Press \x1b[37m\"Q\"\x1b[35m to Quit, any other key to continue...";

// --- the caller's side of a session ---

// The typed answers of a short search, each sent once the door has asked for it.
struct typed {
    std::string after; // what the door sends before it reads the answer
    std::string keys;
};

inline const std::vector<typed> chess_search = {
    {"(\"U\" or \"D\"): ", "D"},
    {"in the log file: ", "chess\r"},
    {"continue...", " "},
};

// Plays the caller on `fd`, each answer once the door has asked for it, reading into `got`;
// false when a question never came.
inline bool play_answers(int fd, const std::vector<typed>& answers, std::string& got)
{
    size_t from = 0;
    for (const typed& answer : answers) {
        if (!read_until(fd, answer.after, got, from)) {
            ADD_FAILURE() << "never came: " << answer.after << "\ngot: " << got;
            return false;
        }
        from = got.find(answer.after, from) + answer.after.size();
        EXPECT_TRUE(put(fd, answer.keys));
    }
    return true;
}

// Plays the caller on `fd` and reads until the door lets go of the line.
inline std::string play_caller(int fd, const std::vector<typed>& answers)
{
    std::string got;
    if (play_answers(fd, answers, got)) {
        EXPECT_TRUE(read_until_closed(fd, got));
    }
    return got;
}

// What the caller of the door's scenario tests receives for D, chess and a key.
inline std::string chess_session_bytes()
{
    return title_and_questions("D", "chess") + listing_head("03/04/1992") +
           listing_row("03/04/1992", "CHESS.ZIP ", "SOME CALLER") +
           listing_row("03/06/1992", "CHESSNET.ZIP", "JEAN-LUC PICARD") + listing_total(2);
}

// Sixteen games, one of them uploaded by a caller with the byte 0xFF in the name.
inline std::vector<std::string> sixteen_games()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 16; ++i)
        lines.push_back("05/" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        "/1992 D:\\FILES\\GAMES\\GAME" + std::to_string(i) + ".ZIP - " +
                        (i == 3 ? "\xff"
                                  "CALLER 3"
                                : "CALLER " + std::to_string(i)));
    return lines;
}

inline std::string game_row(int i)
{
    return listing_row("05/" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/1992",
                       "GAME" + std::to_string(i) + ".ZIP ",
                       (i == 3 ? "\xff"
                                 "CALLER 3"
                               : "CALLER " + std::to_string(i)));
}

} // namespace e2e
