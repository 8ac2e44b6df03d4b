// The process side of DOS on POSIX: the environment, the current directory, running the
// shell on the sysop's terminal, and the end of the program.
//
// The shell hotkey gives a shell on the BBS machine, and a console's terminal is not always
// the sysop's: so a command processor is only named where the sysop allowed it with
// DOOR_SHELL=1 and the console is drawn. Everywhere else there is none and the kit runs
// nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/sysop_console.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

const char* set_value(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The child's side of dos_run: the terminal as its standard streams, default signals.
[[noreturn]] void run_child(const char* program, int terminal_fd, int report_fd)
{
    for (int stream = 0; stream < 3; ++stream)
        dup2(terminal_fd, stream);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execlp(program, program, static_cast<char*>(nullptr));
    const int error = errno;
    if (write(report_fd, &error, sizeof error) < 0) {
        // The parent then takes it for a program that ended at once.
    }
    _exit(127);
}

} // namespace

bool dos_get_directory(char* buffer, size_t size) { return getcwd(buffer, size) != nullptr; }

char dos_path_separator() { return '/'; }

bool dos_true_name(const char* name, char* buffer, size_t size)
{
    const std::string path = dos_find(name);
    if (path.empty() || path.size() + 1 > size)
        return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

bool dos_set_directory(const char* path)
{
    const std::string found = dos_find(path);
    return !found.empty() && chdir(found.c_str()) == 0;
}

const char* dos_getenv(const char* name) { return std::getenv(name); }

// COMSPEC, else SHELL, else /bin/sh.
const char* dos_shell_program()
{
    if (!shell_allowed())
        return nullptr;
    terminal_settle();
    if (!terminal_drawn())
        return nullptr;
    if (const char* comspec = set_value("COMSPEC"))
        return comspec;
    if (const char* shell = set_value("SHELL"))
        return shell;
    return "/bin/sh";
}

bool dos_end_requested() { return lines_end_signalled(); }

// A POSIX shell started on a terminal is interactive already: it needs no arguments.
bool dos_run(const char* program)
{
    // Without the sysop's terminal the program would inherit the caller's line.
    if (!terminal_drawn())
        return false;
    lines_flush();
    std::fflush(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const int terminal_fd = terminal_suspend();
    if (terminal_fd >= 0 && write(terminal_fd, shell_way_back, sizeof shell_way_back - 1) < 0) {
        // The shell runs all the same.
    }
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Ctrl-C in the shell is the shell's, not the door's.
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t child = fork();
    if (child == 0)
        run_child(program, terminal_fd, report[1]);
    close(report[1]);
    bool started = child > 0;
    if (started) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        started = read(report[0], &error, sizeof error) != sizeof error;
    }
    close(report[0]);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    terminal_resume();
    return started;
}

void dos_exit(int code)
{
    dos_files_abandon();
    lines_close_all();
    terminal_close();
    std::fflush(nullptr);
    std::exit(code & 0xFF);
}

} // namespace doorkit
