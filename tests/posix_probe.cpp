// Drives the real platform end to end from outside a test process, so that signals, the
// program's end and the sysop's terminal are the real ones.
//
//   posix_probe line PORT          greet the caller, echo every byte back; 'q' ends with 0,
//                                  'h' hangs up, a lost carrier ends with 1, no line with 3
//   posix_probe console KEYFILE    draw rows and a text for the sysop, write each local key
//                                  word to KEYFILE; Alt-J
//                                  runs the shell, Alt-H ends with 2; with DOOR_COM1 set the
//                                  session is remote on port 0: "settled" on the line once the
//                                  console is drawn or not, the caller's bytes echoed, and a
//                                  lost carrier ends with 1; a hang-up signal ends any
//                                  session with 1, as the kit's poll does
//   posix_probe late-line          a local session's console, then at the first local key
//                                  the line on port 0 opens; a text drawn and one for the
//                                  sysop after it, another after the first wait; the end with
//                                  0 when the carrier goes
//   posix_probe headless           check for keys and wait, then echo standard input
//   posix_probe sysop              one text for the sysop alone
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/door.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/fossil.h"
#include "platform/wait.h"

using namespace doorkit;

namespace {

void send(int8_t port, const char* text)
{
    fossil_transmit(port, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

int run_line(int8_t port)
{
    if (!fossil_initialise(port)) {
        console_sysop_text("no line\n");
        dos_exit(3);
    }
    fossil_set_speed(port, 9600);
    send(port, "ready\xff\r\n");
    for (;;) {
        const fossil_line_status status = fossil_status(port);
        if (!status.carrier)
            dos_exit(1);
        if (status.data_waiting) {
            const uint8_t byte = fossil_receive(port);
            if (byte == 'q') {
                fossil_deinitialise(port);
                dos_exit(0);
            }
            if (byte == 'h')
                fossil_lower_dtr(port);
            fossil_transmit(port, &byte, 1);
            continue;
        }
        wait_for_input(18 * 60);
    }
}

void note_key(const char* file, uint16_t key)
{
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%04x\n", key);
        std::fclose(out);
    }
}

int run_console(const char* key_file)
{
    const char* line = std::getenv("DOOR_COM1");
    const bool remote = line != nullptr && *line != '\0';
    if (remote && !fossil_initialise(0))
        dos_exit(3);
    if (remote)
        fossil_set_speed(0, 9600);
    console_set_attribute(0x07);
    console_clear_window();
    console_put_text("READY row one\r\n");
    console_set_attribute(0x1E);
    console_put_text("yellow on blue \x01\xb0\xdb\r\n");
    console_set_window(1, 25, 80, 25);
    console_set_attribute(0x70);
    console_clear_window();
    console_put_text("STATUS");
    console_set_window(1, 3, 80, 23);
    console_set_attribute(0x07);
    if (remote)
        send(0, "remote\r\n");
    console_key_waiting(); // the console is settled from here on
    if (remote)
        send(0, "settled\r\n");
    console_sysop_text("sysop: hello\nnext\n");
    for (;;) {
        wait_for_input(18 * 60);
        // A hang-up is input to every wait from then on: a loop that took no notice would spin.
        if (dos_end_requested() || (remote && !fossil_status(0).carrier))
            dos_exit(1);
        while (remote && fossil_status(0).data_waiting) {
            const uint8_t byte = fossil_receive(0);
            fossil_transmit(0, &byte, 1);
        }
        const uint16_t key = console_take_key();
        if (key == 0)
            continue;
        note_key(key_file, key);
        console_printf("key %04x\r\n", key);
        if (key == door_key::alt_h)
            dos_exit(2);
        if (key == door_key::alt_j) {
            const char* shell = dos_shell_program();
            if (shell == nullptr) {
                console_put_text("no shell\r\n");
            } else {
                const bool ran = dos_run(shell);
                console_put_text(ran ? "shell done\r\n" : "shell failed\r\n");
            }
        }
    }
}

int run_late_line()
{
    console_put_text("READY before the line\r\n");
    while (console_take_key() == 0) {
        if (dos_end_requested())
            dos_exit(1);
        wait_for_input(18);
    }
    if (!fossil_initialise(0))
        dos_exit(3);
    console_put_text("drawn after the line\r\n");
    console_sysop_text("for the sysop after the line\n");
    for (int waits = 0; waits < 60 && fossil_status(0).carrier; ++waits) {
        wait_for_input(18);
        if (waits == 0) // a draw that was due came in the wait
            console_sysop_text("waited once\n");
    }
    dos_exit(0);
}

int run_headless()
{
    for (int i = 0; i < 3; ++i)
        if (console_key_waiting() != 0 || console_take_key() != 0)
            return 4;
    wait_for_input(2);
    char bytes[256];
    ssize_t n;
    while ((n = read(STDIN_FILENO, bytes, sizeof bytes)) > 0)
        if (write(STDOUT_FILENO, bytes, static_cast<size_t>(n)) != n)
            return 5;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "line") == 0)
        return run_line(static_cast<int8_t>(std::atoi(argv[2])));
    if (argc >= 3 && std::strcmp(argv[1], "console") == 0)
        return run_console(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "late-line") == 0)
        return run_late_line();
    if (argc >= 2 && std::strcmp(argv[1], "headless") == 0)
        return run_headless();
    if (argc >= 2 && std::strcmp(argv[1], "sysop") == 0) {
        console_sysop_text("for the sysop\n");
        dos_exit(0);
    }
    std::fprintf(stderr,
                 "usage: posix_probe line PORT | console KEYFILE | late-line | headless | sysop\n");
    return 64;
}
