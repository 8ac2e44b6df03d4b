// The sysop's log: what the session did, one dated line per event.
#include "kit/session/door_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/formats/info_file.h"
#include "kit/session/door_session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/fossil.h"

namespace doorkit {

namespace {

// Indexed by info_file_type.
constexpr const char* format_names[] = {
    "DORINFO",
    "EXITINFO.BBS",
    "EXITINFO.BBS extended",
    "CHAIN.TXT",
    "SFDOORS.DAT",
    "CALLINFO.BBS",
    "DOOR.SYS of 52 lines",
    "DOOR.SYS of 5 lines",
    "DOOR32.SYS",
};

// The exit codes as the BBS reads them; the kit's own ends give a reason of their own.
const char* meaning_of(int exit_code)
{
    switch (exit_code) {
    case 0:
        return "the door ended";
    case 1:
        return "the door ended early";
    case 2:
        return "the sysop hung up";
    case 3:
        return "time used up";
    case 4:
        return "inactivity";
    case 5:
        return "the sysop dropped the caller to the BBS";
    default:
        return "the door's own code";
    }
}

// Bounded appends into one line buffer.
struct line_buffer {
    char text[log_line_size];
    size_t length;
};

#if defined(__MINGW32__)
void add(line_buffer& line, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
void add(line_buffer& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
void add(line_buffer& line, const char* format, ...)
{
    if (line.length >= sizeof line.text - 1)
        return;
    va_list args;
    va_start(args, format);
    const int n =
        std::vsnprintf(line.text + line.length, sizeof line.text - line.length, format, args);
    va_end(args);
    if (n > 0)
        line.length += static_cast<size_t>(n);
    if (line.length > sizeof line.text - 1)
        line.length = sizeof line.text - 1;
}

// Whether shutdown writes the file start-up read back, as its row in the formats says.
bool written_back()
{
    for (const info_format& format : info_formats)
        if (format.type == door_session.info_file_type && format.write != nullptr)
            return true;
    return false;
}

const char* log_name()
{
    if (kit.log_path[0] != '\0')
        return kit.log_path;
    const char* name = dos_getenv("DOOR_LOG");
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

void write_line(const char* text)
{
    const char* name = log_name();
    if (name == nullptr || kit.log_failure_told)
        return;
    const clock_date d = clock_local_date();
    line_buffer line{};
    add(line,
        "%04u-%02u-%02u %02u:%02u:%02u node %u: ",
        d.year,
        d.month,
        d.day,
        d.hour,
        d.minute,
        d.second,
        door_session.node != 0 ? door_session.node : session_node());
    // A text with a line end of its own would read as two events, and a drop file's or a
    // caller's escape codes must not drive the terminal the sysop reads the log on. The kit's
    // texts are CP437, as they go to the caller; the log is UTF-8, as the sysop's system
    // reads text, so 80h-9Fh are letters there and never a terminal's C1 controls.
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<uint8_t>(*c);
        if (byte == '\n' || byte == '\r')
            continue;
        char utf8[3] = {'?'};
        const size_t n = byte < 0x20 || byte == 0x7F ? 1 : cp437_to_utf8(byte, utf8);
        if (line.length + n >= sizeof line.text)
            break;
        std::memcpy(line.text + line.length, utf8, n);
        line.length += n;
        line.text[line.length] = '\0';
    }
    if (!dos_append_line(name, line.text)) {
        // Told once, and not tried again: a log that blocks or fails would do so every time.
        kit.log_failure_told = 1;
        char message[log_path_size + log_note_size];
        std::snprintf(message,
                      sizeof message,
                      "DoorKit: the log %s cannot be written: %s.\n",
                      name,
                      dos_failure_text());
        console_sysop_text(message);
    }
}

// Which names start-up looked for, and where: the current directory by its full name.
void add_names_looked_for(line_buffer& line)
{
    add(line, "no caller information file (");
    for (const info_format& format : info_formats) {
        if (format.read == nullptr)
            continue;
        if (format.name_file == door_lone_dorinfo_name) {
            if (!kit.dorinfo_node_named)
                add(line, " or a lone DORINFO*.DEF");
            continue;
        }
        const char* name = info_format_name(format);
        if (name != nullptr)
            add(line, "%s%s", &format == info_formats ? "" : ", ", name);
    }
    const door_session_record& s = door_session;
    const char current[] = {'.', dos_path_separator(), '\0'};
    add(line, ", in any case) is in %s", s.info_path[0] != '\0' ? s.info_path : current);
    char directory[door_session_record::path_size];
    if ((s.info_path[0] == '\0' || std::strcmp(s.info_path, current) == 0) &&
        dos_get_directory(directory, sizeof directory))
        add(line, " (%s)", directory);
}

} // namespace

void log_session_start()
{
    const door_session_record& s = door_session;
    line_buffer line{};
    add(line, "session start: caller %s, ", s.user_name);
    if (kit.info_file_read[0] == '\0')
        add(line, "no drop file, ");
    else
        add(line,
            "drop file %s (%s), ",
            door_join_path(s.info_path, kit.info_file_read),
            s.info_file_type < sizeof format_names / sizeof format_names[0]
                ? format_names[s.info_file_type]
                : "unknown");
    if (s.baud_rate == 0) {
        add(line, "local session");
    } else {
        char described[log_note_size];
        if (!fossil_describe_line(s.port, described, sizeof described))
            std::snprintf(described, sizeof described, "COM%d", s.port + 1);
        add(line, "%s, %lu bps", described, static_cast<unsigned long>(s.baud_rate));
        if (kit.line_named_for_local)
            add(line,
                ", remote though the drop file says local: DOOR_COM%d names the line",
                s.port + 1);
    }
    add(line, ", %d minute%s left", s.time_left, s.time_left == 1 ? "" : "s");
    add(line,
        ", terminal %d x %d, %s, %s",
        s.screen_width,
        s.screen_length,
        s.avatar ? "AVATAR"
        : s.ansi ? "ANSI"
                 : "plain",
        s.utf8 && !s.avatar ? "UTF-8" : "code page 437");
    if (kit.terminal_type[0] != '\0')
        add(line, " (%s)", kit.terminal_type);
    write_line(line.text);
    char note[log_note_size];
    while (console_take_note(note, sizeof note)) {
        line_buffer console{};
        add(console, "sysop's terminal: %s", note);
        write_line(console.text);
    }
}

void log_session_end(int exit_code)
{
    line_buffer line{};
    add(line,
        "session end: exit code %d (%s), ",
        exit_code,
        kit.end_reason != nullptr ? kit.end_reason : meaning_of(exit_code));
    const door_session_record& s = door_session;
    if (kit.write_back_failure[0] != '\0')
        add(line, "%s", kit.write_back_failure);
    else if (s.exitinfo_read)
        add(line, "EXITINFO.BBS written back");
    else if (written_back())
        add(line, "%s written back", kit.info_file_read);
    else
        add(line, "nothing to write back");
    write_line(line.text);
}

void log_critical_cause(const char* message)
{
    const door_session_record& s = door_session;
    line_buffer cause{};
    char described[log_note_size];
    const bool line_described =
        message == text_no_fossil && fossil_describe_line(s.port, described, sizeof described);
    if (line_described) {
        add(cause, "%s", described);
    } else if (message == text_no_fossil) {
        add(cause, "COM%d cannot be opened", s.port + 1);
    } else if (message == text_info_missing) {
        add_names_looked_for(cause);
    } else if (message == text_info_invalid) {
        add(cause,
            "%s ends before a line its format needs",
            door_join_path(s.info_path, kit.info_file_read));
    } else if (message == text_bad_baud) {
        add(cause,
            "%s gives no number for the speed",
            door_join_path(s.info_path, kit.info_file_read));
    }
    line_buffer line{};
    add(line, "%s", message);
    // The message stays as it always was; the line after it says which file or line and why.
    if (cause.length > 0) {
        line_buffer shown{};
        add(shown, "DoorKit: %s.\n", cause.text);
        console_sysop_text(shown.text);
    }
    if (cause.length > 0)
        add(line, " %s.", cause.text);
    write_line(line.text);
}

} // namespace doorkit

void door_log(const char* format, ...)
{
    char text[doorkit::log_line_size];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    doorkit::write_line(text);
}
