// Programs the tests start from outside, the lines they hold as the caller (a pty, a socket
// pair), and a tmux server of their own for the sysop's terminal.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace spawned {

constexpr int settle_timeout_ms = 20000; // how long a test waits for what must come

struct spawn_options {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env; // NAME=VALUE to set, or NAME alone to unset
    bool clean_door_env = false;  // every DOOR_ variable of the test's own is unset first
    std::string directory;        // the child's current directory, when not empty
    int in = -1, out = -1, err = -1;
    std::vector<std::pair<int, int>> fds; // descriptor in the test, descriptor in the child
};

inline pid_t spawn(const spawn_options& o)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (o.clean_door_env) {
        std::vector<std::string> names;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "DOOR_", 5) == 0)
                names.emplace_back(*entry, std::strcspn(*entry, "="));
        for (const std::string& name : names)
            unsetenv(name.c_str());
    }
    for (const std::string& setting : o.env) {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos)
            unsetenv(setting.c_str());
        else
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (!o.directory.empty() && chdir(o.directory.c_str()) != 0)
        _exit(125);
    for (const auto& [from, to] : o.fds) {
        if (from == to)
            fcntl(to, F_SETFD, 0);
        else
            dup2(from, to);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(o.in >= 0 ? o.in : null, 0);
    dup2(o.out >= 0 ? o.out : null, 1);
    dup2(o.err >= 0 ? o.err : null, 2);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(o.program.c_str())};
    for (const std::string& arg : o.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(o.program.c_str(), argv.data());
    _exit(126);
}

// The exit status, 128 + the signal for a killed child, or -1 when it did not end in time
// (it is killed then, so no test leaves a process behind).
inline int wait_exit(pid_t pid, int timeout_ms = settle_timeout_ms)
{
    for (int waited = 0; waited < timeout_ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        poll(nullptr, 0, 10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

inline bool still_running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Whether `pid`, a child of ours or not, is still a live run of `program` (a pid the system
// has since given to another program is not).
inline bool runs_program(pid_t pid, const std::string& program)
{
    std::error_code error;
    const std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && pid > 0 && running == std::filesystem::canonical(program, error);
}

// A program a test started through a shell (in a tmux pane), killed if it outlived its test.
inline void kill_if_running(pid_t pid, const std::string& program)
{
    if (runs_program(pid, program))
        kill(pid, SIGKILL);
}

// The processor time `pid` has used so far, in milliseconds, or -1.
inline int64_t cpu_ms(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // pid (name) state ... utime stime: fields 14 and 15, the name may hold blanks.
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    for (int number = 3; number < 14 && fields >> field; ++number) {
    }
    int64_t user = 0, system = 0;
    if (!(fields >> user >> system))
        return -1;
    return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

inline std::string read_some(int fd, size_t count)
{
    std::string got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, settle_timeout_ms) <= 0)
            break;
        char bytes[256];
        const ssize_t n = read(fd, bytes, std::min(sizeof bytes, count - got.size()));
        if (n <= 0)
            break;
        got.append(bytes, static_cast<size_t>(n));
    }
    return got;
}

inline std::string read_to_end(int fd)
{
    std::string got;
    char bytes[4096];
    ssize_t n;
    while ((n = read(fd, bytes, sizeof bytes)) > 0)
        got.append(bytes, static_cast<size_t>(n));
    return got;
}

// Reads into `got` until it holds `text` after `from`, the other side is closed, or the
// deadline passes; whether the text came.
inline bool read_until(int fd,
                       const std::string& text,
                       std::string& got,
                       size_t from = 0,
                       int timeout_ms = settle_timeout_ms)
{
    for (int waited = 0; got.find(text, from) == std::string::npos; waited += 50) {
        if (waited >= timeout_ms)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        got.append(bytes, static_cast<size_t>(n));
    }
    return true;
}

// Reads into `got` until the other side is closed (end of file, or EIO on a pty master whose
// slave is gone); false when the deadline passed first.
inline bool read_until_closed(int fd, std::string& got, int timeout_ms = settle_timeout_ms)
{
    for (int waited = 0; waited < timeout_ms;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        got.append(bytes, static_cast<size_t>(n));
    }
    return false;
}

inline bool put(int fd, const std::string& bytes)
{
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

struct pty_pair {
    int master = -1;
    std::string slave;
    pty_pair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~pty_pair() { close_master(); }
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;
    void close_master()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }
};

struct socket_pair {
    int near = -1, far = -1;
    socket_pair()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            near = fds[0];
            far = fds[1];
        }
    }
    ~socket_pair()
    {
        close_near();
        close_far();
    }
    socket_pair(const socket_pair&) = delete;
    socket_pair& operator=(const socket_pair&) = delete;
    // The child holds its own copy: the test lets go of it, so the far side sees the end.
    void close_near()
    {
        if (near >= 0)
            close(near);
        near = -1;
    }
    void close_far()
    {
        if (far >= 0)
            close(far);
        far = -1;
    }
};

// A socket listening on 127.0.0.1 at a port of the system's choice, which goes into `port`.
inline int loopback_listener(int& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

inline std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the file at `path` holds once it holds anything; "" when nothing came in time.
inline std::string wait_for_text(const std::string& path)
{
    for (int waited = 0; waited < settle_timeout_ms; waited += 20) {
        const std::string text = slurp(path);
        if (!text.empty())
            return text;
        poll(nullptr, 0, 20);
    }
    return "";
}

inline std::string run_output(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char bytes[4096];
        size_t n;
        while ((n = std::fread(bytes, 1, sizeof bytes, pipe)) > 0)
            out.append(bytes, n);
        pclose(pipe);
    }
    return out;
}

// Runs a shell command line when this one goes, or when the test process ends however it
// ends (a crash, ctest's timeout): a tmux server, and what runs in it, never outlives its test.
class cleanup_on_exit {
public:
    explicit cleanup_on_exit(const std::string& command)
    {
        const std::string script = "cat > /dev/null; " + command;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[0], 0); // the end of file comes when every copy of the other end is closed
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1); // nor does it hold the test's output open for ctest
            dup2(null, 2);
            setsid(); // a signal to the test's process group leaves it to clean up
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        writer_ = fds[1];
    }
    ~cleanup_on_exit()
    {
        if (writer_ >= 0)
            close(writer_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    cleanup_on_exit(const cleanup_on_exit&) = delete;
    cleanup_on_exit& operator=(const cleanup_on_exit&) = delete;

private:
    pid_t pid_ = -1;
    int writer_ = -1; // close-on-exec: no program the test starts holds it
};

// A tmux server on a socket of its own, with one pane, 80 x 25 unless told otherwise.
class tmux_server {
public:
    explicit tmux_server(const std::string& socket_path)
        : tmux_("tmux -S " + shell_quoted(socket_path) + " -f /dev/null "),
          cleanup_(tmux_ + "kill-server 2>/dev/null")
    {
    }
    ~tmux_server() { kill_server(); }
    tmux_server(const tmux_server&) = delete;
    tmux_server& operator=(const tmux_server&) = delete;

    // Runs a shell command line in a new pane; whether tmux started it.
    bool start(const std::string& command, int columns = 80, int rows = 25)
    {
        return std::system((tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows) + " " + shell_quoted(command))
                               .c_str()) == 0;
    }
    // The pane's terminal takes a new size, as when the sysop drags the window's corner.
    bool resize(int columns, int rows) const
    {
        return std::system((tmux_ + "resize-window -x " + std::to_string(columns) + " -y " +
                            std::to_string(rows))
                               .c_str()) == 0;
    }
    void kill_server() { std::system((tmux_ + "kill-server 2>/dev/null").c_str()); }
    // The pane's terminal device, for a program started outside it that draws there.
    std::string pane_tty() const
    {
        std::string tty = run_output(tmux_ + "display-message -p '#{pane_tty}'");
        while (!tty.empty() && tty.back() == '\n')
            tty.pop_back();
        return tty;
    }
    // The pane's text, one line a row; with `colours`, the SGR sequences of its cells too.
    std::string screen(bool colours = false) const
    {
        return run_output(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "2>/dev/null");
    }
    // Every cell of the pane, one line a row, with the SGR sequences of their looks.
    std::string cells() const { return run_output(tmux_ + "capture-pane -p -e -N 2>/dev/null"); }
    // The cursor's column and row, from 1.
    std::pair<int, int> cursor() const
    {
        std::istringstream at(run_output(tmux_ + "display-message -p '#{cursor_x} #{cursor_y}'"));
        int column = -1, row = -1;
        at >> column >> row;
        return {column + 1, row + 1};
    }
    // Row `number` (from 1) as capture-pane gives it, trailing blanks dropped.
    std::string row(int number, bool colours = false) const
    {
        std::istringstream lines(screen(colours));
        std::string line;
        for (int i = 0; i < number && std::getline(lines, line); ++i) {
        }
        return line;
    }
    void send(const std::string& keys) const { std::system((tmux_ + "send-keys " + keys).c_str()); }
    bool wait_for_screen(const std::string& text, int timeout_ms = settle_timeout_ms) const
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            if (screen().find(text) != std::string::npos)
                return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }
    // Waits until row `number` reads `text`; what it read last.
    std::string
    wait_for_row(int number, const std::string& text, int timeout_ms = settle_timeout_ms) const
    {
        std::string last;
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            last = row(number);
            if (last == text)
                break;
            poll(nullptr, 0, 20);
        }
        return last;
    }

private:
    std::string tmux_;
    cleanup_on_exit cleanup_;
};

} // namespace spawned
