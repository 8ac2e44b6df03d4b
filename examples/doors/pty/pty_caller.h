// A caller on a pty, for a door's end-to-end tests: the test holds the pty's master side and
// types and reads as the caller; the door runs in a node directory with the slave side as its
// COM1, as a BBS that hands a door a serial line or pty starts it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace pty_test {

// How long a test waits for what must come; generous, for a loaded machine.
constexpr int patience_ms = 30000;

// A DORINFO1.DEF for a remote caller on COM1 at 38400, with `minutes` left.
inline std::string dorinfo(const std::string& first, const std::string& last, int minutes = 60)
{
    const std::string lines[] = {"PTY BBS",
                                 "JANE",
                                 "SYSOP",
                                 "COM1",
                                 "38400 BAUD,N,8,1",
                                 " 0",
                                 first,
                                 last,
                                 "LEEDS",
                                 "1",
                                 "100",
                                 std::to_string(minutes)};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory, removed with what it holds.
class scratch_dir {
public:
    scratch_dir()
    {
        char name[] = "/tmp/door_pty_XXXXXX";
        if (mkdtemp(name) != nullptr)
            path_ = name;
    }
    ~scratch_dir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class pty_caller {
public:
    pty_caller()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slave_ = ptsname(master_);
        // Raw from the start: nothing the caller types is echoed or held by the line
        // discipline before the door has set the line up itself.
        const int slave = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave >= 0) {
            termios t{};
            if (tcgetattr(slave, &t) == 0) {
                cfmakeraw(&t);
                tcsetattr(slave, TCSANOW, &t);
            }
            close(slave);
        }
    }
    ~pty_caller()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }
    pty_caller(const pty_caller&) = delete;
    pty_caller& operator=(const pty_caller&) = delete;

    bool ready() const { return !slave_.empty(); }
    const std::string& slave() const { return slave_; }
    const std::string& seen() const { return seen_; }

    // Starts `program` in `directory` with DOOR_COM1 set to the pty and the sysop's console
    // off; `env` adds NAME=VALUE settings.
    bool start(const std::string& program,
               const std::string& directory,
               const std::vector<std::string>& env = {},
               const std::vector<std::string>& args = {})
    {
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            setenv("DOOR_COM1", slave_.c_str(), 1);
            setenv("DOOR_CONSOLE", "none", 1);
            for (const std::string& setting : env) {
                const size_t equals = setting.find('=');
                setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
            }
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(directory.c_str()) != 0)
                _exit(125);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(126);
        }
        return true;
    }

    // Reads what the door sends until `text` has come since `from` (an offset into seen());
    // false when it did not come in time or the door went away first.
    bool wait_for(const std::string& text, size_t from = 0, int timeout_ms = patience_ms)
    {
        return wait_for_any({text}, from, timeout_ms) == 0;
    }

    // Reads until one of `texts` has come since `from`: the index of the first that came, or
    // -1 when none came in time.
    int wait_for_any(const std::vector<std::string>& texts,
                     size_t from = 0,
                     int timeout_ms = patience_ms)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            for (size_t i = 0; i < texts.size(); ++i)
                if (seen_.find(texts[i], from) != std::string::npos)
                    return static_cast<int>(i);
            if (std::chrono::steady_clock::now() >= deadline || !read_some(100))
                return -1;
        }
    }

    void send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // The door's exit status once it has ended, reading what it still sends meanwhile;
    // -1 when it did not end in time (it is killed then).
    int wait_exit(int timeout_ms = patience_ms)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = 0;
                while (read_some(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = 0;
                return -1;
            }
            read_some(50);
        }
        return -1;
    }

    // Hangs up as a caller does: the master side closes, so the door sees its carrier go.
    void hang_up()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    // One read of what is waiting, after at most `wait_ms`; false once nothing more can come
    // (the pty is closed, or no door holds its other side and none is running).
    bool read_some(int wait_ms)
    {
        if (master_ < 0)
            return false;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return pid_ > 0;
        char bytes[4096];
        const ssize_t n = read(master_, bytes, sizeof bytes);
        if (n > 0) {
            seen_.append(bytes, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            return true;
        // EIO: no process holds the slave side yet or any more. Before the door opens its
        // line that is no end; wait a little, so that this does not spin.
        if (pid_ > 0) {
            poll(nullptr, 0, wait_ms > 0 ? wait_ms : 10);
            return true;
        }
        return false;
    }

    int master_ = -1;
    std::string slave_;
    pid_t pid_ = 0;
    std::string seen_;
};

} // namespace pty_test
