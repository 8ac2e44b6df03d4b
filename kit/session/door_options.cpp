// The kit's command-line options, and the hook that lets a door add its own.
#include "doorkit/door.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/formats/formats.h"
#include "kit/formats/info_file.h"
#include "kit/session/door_session.h"
#include "platform/console.h"
#include "platform/dos.h"

using namespace doorkit;

namespace doorkit {

namespace {

constexpr int node_most = 255; // dorinfo_node is one byte

// ASCII letters only and independent of the locale; bytes above 7Fh come back unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_blind(const char* text, const char* other)
{
    for (; *text != '\0' && *other != '\0'; ++text, ++other)
        if (upper(*text) != upper(*other))
            return false;
    // Equal only when both texts ended together: DOOR.SY against DOOR.SYS stops at a null and an
    // S, and differs.
    return *text == *other;
}

// The format a drop file's name says it is, or nullptr.
const info_format* format_named(const char* name)
{
    // A row without a reader or a fixed name is passed over, which also keeps a null name out of
    // the comparison. The first matching row wins.
    for (const info_format& format : info_formats)
        if (format.read != nullptr && format.file_name != nullptr &&
            same_blind(name, format.file_name))
            return &format;
    return nullptr;
}

// A whole decimal number from 1 to `most`, or 0.
int64_t small_number(const char* text, int64_t most)
{
    int64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The bound is tested before the next digit is added, so a long run of digits cannot
        // overflow. With a most of 255, 25555 reaches 2555 and is turned down at the fifth digit.
        if (*c < '0' || *c > '9' || value > most)
            return 0;
        value = value * 10 + (*c - '0');
    }
    // An empty text leaves 0 and is refused here, as is 256, which the loop lets through. Leading
    // zeros are accepted: 007 is 7.
    return value >= 1 && value <= most ? value : 0;
}

// DORINFOn.DEF with n a node number: the node, else 0.
int64_t dorinfo_node_of(const char* name)
{
    const size_t length = std::strlen(name);
    constexpr size_t prefix = 7, suffix = 4; // DORINFO, .DEF
    char node[4];
    // Tested before the subtraction, which is unsigned and would wrap on a short name.
    // DORINFO12.DEF has 13 characters, so 2 are left for the node; at most 3 fit beside the
    // terminating null.
    if (length <= prefix + suffix || length - prefix - suffix >= sizeof node)
        return 0;
    char head[prefix + 1];
    std::memcpy(head, name, prefix);
    head[prefix] = '\0';
    if (!same_blind(head, "DORINFO") || !same_blind(name + length - suffix, ".DEF"))
        return 0;
    std::memcpy(node, name + prefix, length - prefix - suffix);
    node[length - prefix - suffix] = '\0';
    // DORINFO0.DEF, DORINFO256.DEF and a middle part with a letter in it all give 0, which callers
    // take as no node.
    return small_number(node, node_most);
}

// One line for the sysop: `before`, `value` and `after`, then what `more` and `end` add.
void say(const char* before,
         const char* value,
         const char* after,
         const char* more = "",
         const char* end = "")
{
    char text[option_text_size];
    std::snprintf(text, sizeof text, "%s%s%s%s%s", before, value, after, more, end);
    console_sysop_text(text);
}

// Declared ahead because refusing prints the usage text, the usage text walks the option table,
// and the table points at functions that refuse.
struct option_row;
void show_usage();

// Refused: why, then the usage text, and the program ends as a critical error does.
[[noreturn]] void refuse(const char* before,
                         const char* value,
                         const char* after,
                         const char* more = "",
                         const char* end = "")
{
    // The reason comes before the usage text. Control does not come back from here, so the code
    // after a call may rely on the condition it tested.
    say(before, value, after, more, end);
    show_usage();
    dos_exit(0);
}

// The door's own words, whole, as one line.
[[noreturn]] void refuse_as_door_says(const char* text)
{
    console_sysop_text(text);
    const size_t length = std::strlen(text);
    // The length is tested first, as an empty text has no last character to look at.
    if (length == 0 || text[length - 1] != '\n')
        console_sysop_text("\n");
    show_usage();
    dos_exit(0);
}

// The door's answer for an argument, whichever form its hook has.
door_option_result door_answer(const char* argument, const char* next)
{
    const door_option_hook& hook = kit.door_on_option;
    // The named form wins when both are set. The numbered form's 1 and 2 are turned into the same
    // results, and its other values count as unknown.
    if (hook.named != nullptr)
        return hook.named(argument, next);
    if (hook.numbered != nullptr) {
        switch (hook.numbered(argument, next)) {
        case 1:
            return door_option_result::alone;
        case 2:
            return door_option_result::with_value;
        default:
            break;
        }
    }
    return door_option_result::unknown;
}

// Splits the path into directory and name, then settles which of two forms it has. A directory
// leaves command_line_format null; a drop file stores its row there and only its directory in
// info_path. Returns true or does not return.
bool take_drop_path(const char* path)
{
    door_session_record& s = door_session;
    // Read by take_lone_argument, which refuses a second path given alone.
    kit.command_line_path = 1;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // The later of the two separators counts, so C:/BBS\DOOR.SYS is split before DOOR.SYS.
    if (backslash != nullptr && (slash == nullptr || backslash > slash))
        slash = backslash;
    const char* name = slash == nullptr ? path : slash + 1;

    const int64_t node = dorinfo_node_of(name);
    // DORINFOn.DEF is the first row's, whose name the node decides.
    const info_format* reader = node != 0 ? &info_formats[0] : format_named(name);

    // A directory, or a name that is neither a file nor a drop file's, is searched as
    // start-up searches the current one.
    const int handle = dos_open(path, dos_open_mode::read_binary);
    // The failure is asked for only when the open failed, and before another DOS call is made. A
    // missing file with a known name is no directory: it stays the chosen drop file. A missing
    // name that no row knows is taken as a directory.
    const bool directory = handle == dos_no_handle &&
                           (dos_open_failure() == dos_error::not_a_file || reader == nullptr);
    if (handle != dos_no_handle)
        dos_close(handle);

    if (directory) {
        if (std::strlen(path) >= sizeof s.info_path)
            refuse("DoorKit: -d ", "PATH", ": the path is longer than the system takes.\n");
        info_copy(s.info_path, sizeof s.info_path, path);
        // Drops the format that an earlier -d may have stored, so the last one given decides.
        kit.command_line_format = nullptr;
        return true;
    }
    // Reached with an unknown name only when the file opened: it exists, but no row can read it.
    if (reader == nullptr)
        refuse("DoorKit: -d ", path, ": not a drop file the kit reads.\n");
    const size_t directory_length = static_cast<size_t>(name - path);
    if (directory_length >= sizeof s.info_path || std::strlen(name) >= info_name_size)
        refuse("DoorKit: -d ", "PATH", ": the path is longer than the system takes.\n");
    std::memcpy(s.info_path, path, directory_length);
    s.info_path[directory_length] = '\0';
    kit.command_line_format = reader;
    // A name without a node leaves an earlier -n as it was; DORINFO3.DEF replaces it with 3.
    if (node != 0) {
        s.dorinfo_node = static_cast<uint8_t>(node);
        kit.command_line_node = 1;
    }
    return true;
}

bool take_node(const char* text)
{
    const int64_t node = small_number(text, node_most);
    if (node == 0)
        refuse("DoorKit: -n ", text, ": the node is a number from 1 to 255.\n");
    // The cast loses nothing, since node_most is the largest value a byte holds.
    door_session.dorinfo_node = static_cast<uint8_t>(node);
    kit.command_line_node = 1;
    return true;
}

// Tells a node from a path among lone arguments: 12 is a number, while 12a, -1 and an empty text
// are not.
bool all_digits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// What hosts pass alone: the node (Envy, and hosts that give %N), or the drop file or its
// directory.
void take_lone_argument(const char* argument)
{
    const bool number = all_digits(argument);
    // A repeated option replaces the earlier value, but a lone argument never does: -n 3 followed
    // by 4 is refused. DORINFO3.DEF names the node as well, so a lone 3 after it is refused too.
    if (number ? kit.command_line_node != 0 : kit.command_line_path != 0)
        refuse("DoorKit: ",
               argument,
               number ? ": the node is named already.\n" : ": the drop file is named already.\n");
    if (!number) {
        take_drop_path(argument);
        return;
    }
    // Tested here before take_node tests it again, so that the message does not speak of a -n the
    // user never typed.
    if (small_number(argument, node_most) == 0)
        refuse("DoorKit: node ", argument, ": the node is a number from 1 to 255.\n");
    take_node(argument);
}

// The value is unused and arrives as nullptr; the parameter is there to fit the table's take
// pointer, as in the other options without a value.
bool take_local(const char*)
{
    kit.command_line_local = 1;
    return true;
}

bool take_utf8(const char*)
{
    kit.command_line_utf8 = 1;
    return true;
}

bool take_detect(const char*)
{
    kit.command_line_detect = 1;
    return true;
}

// Does not use small_number, whose 0 means failure, because 0 is a valid level here.
bool take_security(const char* text)
{
    long level = text[0] == '\0' ? -1 : 0; // -1: not a number the field holds
    // Once level is -1 the loop stops. The bound is tested before multiplying, so level stays at
    // or below 655359, which fits a 32-bit long. 70000 passes the loop and is refused after it.
    for (const char* c = text; *c != '\0' && level >= 0; ++c)
        level = *c < '0' || *c > '9' || level > UINT16_MAX ? -1 : level * 10 + (*c - '0');
    if (level < 0 || level > UINT16_MAX)
        refuse("DoorKit: -s ", text, ": the security level is a number from 0 to 65535.\n");
    kit.local_security_level = static_cast<uint16_t>(level);
    // Kept apart from the level, as 0 can be given on purpose. door_parse_options checks it
    // against -L at the end.
    kit.local_security_given = 1;
    return true;
}

// Returns bool only to fit the table; it ends the program as soon as the option is read, so later
// arguments are not looked at.
[[noreturn]] bool take_help(const char*)
{
    show_usage();
    dos_exit(0);
}

bool take_log(const char* path)
{
    if (std::strlen(path) >= sizeof kit.log_path)
        refuse("DoorKit: -l ", "FILE", ": the path is longer than 255 characters.\n");
    info_copy(kit.log_path, sizeof kit.log_path, path);
    return true;
}

[[noreturn]] bool take_version(const char*)
{
    say(kit.program_name[0] != '\0' ? kit.program_name : "door",
        ", built on DoorKit " DOORKIT_VERSION,
        "\n");
    dos_exit(0);
}

// Both the matching and the usage text work from these rows, so a new option needs a row and its
// take function. A null value_name also decides that the next argument is not consumed.
struct option_row {
    char letter;            // after one dash
    const char* long_name;  // after two dashes; nullptr for none
    const char* value_name; // the value's name in the usage text; nullptr: it takes none
    const char* help;
    bool (*take)(const char* value);
};

// The kit's options: one row each.
constexpr option_row kit_options[] = {
    {'d', nullptr, "PATH", "the drop file, or the directory that holds it", take_drop_path},
    {'n', nullptr, "N", "the node: DORINFO<N>.DEF is looked for first", take_node},
    {'L', nullptr, nullptr, "a local session with no drop file", take_local},
    {'s', nullptr, "N", "the security level of the -L session (255)", take_security},
    {'l', nullptr, "FILE", "the sysop log (DOOR_LOG names it too)", take_log},
    {'u',
     nullptr,
     nullptr,
     "the caller's terminal takes UTF-8 (DOOR_CHARSET=utf-8 too)",
     take_utf8},
    {'a',
     nullptr,
     nullptr,
     "ask the caller's terminal what it is (DOOR_DETECT=1 too)",
     take_detect},
    {'h', "help", nullptr, "this text", take_help},
    {'\0', "version", nullptr, "the kit's version", take_version},
};

// Matches the whole argument and minds the case: -l and -L are different options, and -dPATH is
// none of the kit's.
const option_row* kit_option(const char* argument)
{
    if (argument[0] != '-')
        return nullptr;
    for (const option_row& row : kit_options) {
        // The test for a null letter matters for a lone dash: it would otherwise match the row
        // without a letter and read past the argument's end.
        if (row.letter != '\0' && argument[1] == row.letter && argument[2] == '\0')
            return &row;
        if (row.long_name != nullptr && argument[1] == '-' &&
            std::strcmp(argument + 2, row.long_name) == 0)
            return &row;
    }
    return nullptr;
}

void show_usage()
{
    say("Usage: ",
        kit.program_name[0] != '\0' ? kit.program_name : "door",
        " [options] [N | PATH]\n");
    for (const option_row& row : kit_options) {
        // Gives forms such as -d PATH, then -h, --help, then --version for the row without a
        // letter.
        char name[40];
        if (row.letter == '\0')
            std::snprintf(name, sizeof name, "--%s", row.long_name);
        else
            std::snprintf(name,
                          sizeof name,
                          "-%c%s%s%s%s",
                          row.letter,
                          row.value_name != nullptr ? " " : "",
                          row.value_name != nullptr ? row.value_name : "",
                          row.long_name != nullptr ? ", --" : "",
                          row.long_name != nullptr ? row.long_name : "");
        char text[option_text_size];
        std::snprintf(text, sizeof text, "  %-14s %s\n", name, row.help);
        console_sysop_text(text);
    }
    console_sysop_text("  N | PATH       alone: the node as -n, or the drop file as -d\n");
    if (kit.door_options_usage != nullptr)
        console_sysop_text(kit.door_options_usage);
}

void set_program_name(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return;
    // Windows takes either slash in a path; POSIX only its own.
    const char* name = path;
    // Keeps what follows the last separator. A path that ends in one leaves the name empty, and
    // the texts then say door.
    for (const char* at = path; *at != '\0'; ++at)
        if (*at == '/' || *at == dos_path_separator())
            name = at + 1;
    info_copy(kit.program_name, sizeof kit.program_name, name);
}

} // namespace

} // namespace doorkit

// Works from left to right, asking the kit's table first, then the door's hook, then the lone
// forms, so a door cannot take over an option of the kit's. It returns only when no argument was
// refused.
void door_parse_options(int argc, char* argv[])
{
    if (argc < 1 || argv == nullptr)
        return;
    set_program_name(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (const option_row* row = kit_option(argument)) {
            if (row->value_name != nullptr) {
                // The next argument is the value whatever it looks like: -d -L takes -L as the
                // path.
                if (next == nullptr)
                    refuse("DoorKit: ", argument, " needs a value.\n");
                ++i;
            }
            row->take(row->value_name != nullptr ? next : nullptr);
            continue;
        }
        const door_option_result answer = door_answer(argument, next);
        // With nothing after it, an option that wants a value falls through to the refusals below.
        if (answer.taken == 2 && next != nullptr) {
            ++i;
            continue;
        }
        if (answer.taken == 1)
            continue;
        // The door's own wording goes before the kit's, and a named value before the general text.
        if (answer.refusal != nullptr)
            refuse_as_door_says(answer.refusal);
        if (answer.value_needed != nullptr)
            refuse("DoorKit: ", argument, " needs ", answer.value_needed, ".\n");
        if (answer.taken == 2)
            refuse("DoorKit: ", argument, " needs a value.\n");
        // Comes after the hook, so a door can claim words without a dash before they are read as a
        // node or path.
        if (argument[0] != '-') {
            take_lone_argument(argument);
            continue;
        }
        refuse("DoorKit: unknown option ", argument, ".\n");
    }
    // Waits until the loop is done because -s may stand before -L.
    if (kit.local_security_given && !kit.command_line_local)
        refuse("DoorKit: -s ", "N", " is for a local session: -L.\n");
}
