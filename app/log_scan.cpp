// Turns a matching log line into its row on the listing and pages the listing for the caller.
#include <cstring>

#include <doorkit/door.h>

#include "app/log_reader.h"
#include "app/row_buffer.h"
#include "app/vok_door.h"
#include "kit/io/door_coloured.h"

namespace vok {

namespace {

constexpr int page_rows = 15;
constexpr size_t date_length = 10;
// The row's columns: the date right-justified, the file name left-justified and padded.
constexpr size_t date_width = 11;
constexpr size_t file_name_width = 13;
// From the file name's column to the user's, which a longer name leaves where it is with at
// least one blank before it.
constexpr size_t name_to_user = 21;

char log_line[log_line_size];
char ahead_line[log_line_size]; // the lines looked at while the caller reads a page prompt

// A row of the listing, made ready to go: its date, file name and user parts, each shown in
// a colour of its own.
struct listing_row {
    row_buffer bytes;
    size_t name_at, user_at; // where the file name's part and the user's part begin
};

// Rows found while the caller read a page prompt, in the order found. They go out only after
// the answer, exactly as if found then; a caller who quits never sees them, and they are
// never counted.
listing_row ahead[page_rows];
size_t ahead_count, ahead_taken;

const char* user_heading(int choice)
{
    return choice == log_download ? "Downloaded By: \n\r" : "Uploaded By: \n\r";
}

// Finds `needle` in the first `length` bytes of `text`; the texts may hold NULs.
bool contains(const char* text, size_t length, const char* needle)
{
    const size_t n = std::strlen(needle);
    if (n == 0)
        return true;
    for (const char* at = text; n <= length - static_cast<size_t>(at - text);) {
        at = static_cast<const char*>(
            std::memchr(at, needle[0], length - static_cast<size_t>(at - text) - n + 1));
        if (at == nullptr)
            return false;
        if (std::memcmp(at, needle, n) == 0)
            return true;
        ++at;
    }
    return false;
}

// Copies at most `size` - 1 bytes of text[from, to) into `field` and ends it; the length.
size_t cut(char* field, size_t size, const char* text, size_t from, size_t to)
{
    size_t n = to > from ? to - from : 0;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(field, text + from, n);
    field[n] = '\0';
    return n;
}

// Log lines hold names that callers chose: a control byte in them would reach every other
// caller's terminal and move its cursor, clear it or retitle it. Each becomes a dot, in its
// place, so the columns stay; bytes from 80h up are CP437's letters and graphics and stay.
void make_visible(char* field, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(field[i]);
        if (c < 0x20 || c == 0x7F)
            field[i] = '.';
    }
}

bool same_name(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Colours send nothing and change nothing on either screen: a row's parts may go as one text.
bool colours_plain() { return !door_session.ansi && !door_session.avatar; }

void send_row(const listing_row& row)
{
    const char* bytes = row.bytes.bytes;
    // One send for the three parts: a carrier loss or a sysop's key is acted on after the row,
    // which is counted already.
    const doorkit::coloured_part parts[] = {
        {door_colour::light_green, bytes, row.name_at},
        {door_colour::light_cyan, bytes + row.name_at, row.user_at - row.name_at},
        {door_colour::light_red, bytes + row.user_at, row.bytes.length - row.user_at},
    };
    doorkit::send_coloured(parts, sizeof parts / sizeof parts[0]);
}

bool row_of(const char* line, size_t length, const char* text, listing_row& row);

// While the caller reads the prompt, the rows of the next page are found in what the reader
// holds, and in one window more of a log on disk: nothing is sent before the answer, and no
// read waits for a pipe.
void prepare_ahead(const char* text)
{
    log_look_ahead();
    const size_t kept = ahead_count - ahead_taken;
    for (size_t i = 0; i < kept; ++i)
        ahead[i] = ahead[ahead_taken + i];
    ahead_count = kept;
    ahead_taken = 0;
    while (ahead_count < page_rows) {
        const long length = log_next_candidate_in_view(ahead_line, sizeof ahead_line);
        if (length < 0)
            return;
        const auto n = static_cast<size_t>(length);
        upper_case(ahead_line, n);
        if (contains(ahead_line, n, text) && row_of(ahead_line, n, text, ahead[ahead_count]))
            ++ahead_count;
    }
}

void page_prompt(int choice, const char* text)
{
    door_set_colour(door_colour::light_magenta);
    door_send_string("\n\r\n\r Press ");
    door_set_colour(door_colour::white);
    door_send_string("\"Q\"");
    door_set_colour(door_colour::light_magenta);
    door_send_string(" to Quit, any other key to continue...");
    door_send_now();
    prepare_ahead(text);
    // One key turns one page: an arrow is one key, not its Esc and the rest.
    const uint8_t key = door_key::character(door_read_key());
    if (key == 'Q' || key == 'q')
        door_shutdown(1, 0);
    ++pages_shown;
    door_clear_screen();
    door_set_colour(door_colour::light_blue);
    door_send_string("\n\r Date:            File Name:           ");
    door_send_string(choice == log_download ? "Downloaded By: \n\r" : "Uploaded By:\n\r");
    page_lines = 0;
}

void show_row(const listing_row& row, int choice, const char* text)
{
    if (page_lines >= page_rows)
        page_prompt(choice, text);
    if (!colours_plain()) {
        ++page_lines;
        // Counted once it goes out: a caller who quits at the prompt, or hangs up, saw no more.
        ++total_matches;
        send_row(row);
        return;
    }
    // Where colours part nothing, the rows found ahead that belong on this page go with it,
    // as one text.
    char bytes[page_rows * row_capacity];
    size_t length = 0;
    int16_t rows = 0;
    for (const listing_row* next = &row;; next = &ahead[ahead_taken++]) {
        std::memcpy(bytes + length, next->bytes.bytes, next->bytes.length);
        length += next->bytes.length;
        ++rows;
        if (page_lines + rows >= page_rows || ahead_taken == ahead_count)
            break;
    }
    page_lines = static_cast<int16_t>(page_lines + rows);
    total_matches += rows;
    door_send(bytes, length, true);
}

} // namespace

void show_earliest_entry(const char* line, size_t length, int choice)
{
    char date[date_size];
    std::memset(date, ' ', date_length);
    date[date_length] = '\0';
    std::memcpy(date, line, length < date_length ? length : date_length);
    if (length < date_length)
        date[length] = '\0';
    make_visible(date, length < date_length ? length : date_length);

    pages_shown = 1;
    door_set_colour(door_colour::light_cyan);
    door_clear_screen();
    door_send_string("\n\r Earliest entry in log file: ");
    door_set_colour(door_colour::light_magenta);
    row_buffer row;
    row_add(row, " ");
    row_add(row, date);
    row_add(row, "\n\r");
    row_send(row);
    door_set_colour(door_colour::light_blue);
    row_add(row, "\n\r\n\r Date:            File Name:           ");
    row_add(row, user_heading(choice));
    row_send(row);
}

namespace {

// The row a line that holds the text makes, when it is one to show.
bool row_of(const char* line, size_t length, const char* text, listing_row& row)
{
    char date[date_size] = {};
    char file_name[file_name_size] = {};
    char user[user_size] = {};

    // A line shorter than the date ends it: what lies past the line is an earlier line's.
    const size_t date_cut =
        cut(date, sizeof date, line, 0, length < date_length ? length : date_length);
    // One scan from the end finds the last backslash, the first " - " after it and the last
    // "-". The first " - " parts name and user, so a hyphen in a caller's name (MARY-ANN) stays
    // in the name; a line without one is cut at its last "-", whose blank before it, if any,
    // is the name's. Without a backslash the name follows the date, so a date written with
    // "-" is never the separator.
    size_t backslash = 0, dash = 0, separator = 0;
    bool found_backslash = false, found_dash = false, found_separator = false;
    for (size_t i = length; i-- > 1;) {
        if (line[i] == '\\') {
            backslash = i;
            found_backslash = true;
            break;
        }
        if (line[i] != '-')
            continue;
        if (!found_dash) {
            dash = i;
            found_dash = true;
        }
        if (line[i - 1] == ' ' && i + 1 < length && line[i + 1] == ' ') {
            separator = i;
            found_separator = true;
        }
    }
    size_t name_start = found_backslash ? backslash + 1 : date_length;
    if (!found_backslash) {
        while (name_start < length && line[name_start] == ' ')
            ++name_start;
        if (found_dash && dash < name_start)
            found_dash = false;
        if (found_separator && separator < name_start)
            found_separator = false;
    }
    size_t name_length = 0, user_length = 0;
    if (found_separator) {
        name_length = cut(file_name, sizeof file_name, line, name_start, separator - 1);
        user_length = cut(user, sizeof user, line, separator + 2, length);
    } else if (found_dash) {
        name_length = cut(file_name, sizeof file_name, line, name_start, dash);
        user_length = cut(user, sizeof user, line, dash + 2, length);
    } else {
        name_length = cut(file_name, sizeof file_name, line, name_start, length);
    }

    if (!contains(user, user_length, text) && !contains(file_name, name_length, text))
        return false;
    bool hidden = false;
    for (int i = 0; i < ignore_count && !hidden; ++i)
        hidden = contains(line, length, ignore_list[i]);
    if (hidden && !same_name(user, door_session.user_name))
        return false;

    make_visible(date, date_cut);
    make_visible(file_name, name_length);
    make_visible(user, user_length);
    row.bytes.length = 0;
    row_add(row.bytes, "\n\r");
    row_add_right(row.bytes, date, date_width);
    row.name_at = row.bytes.length;
    row_add(row.bytes, "       ");
    row_add_left(row.bytes, file_name, file_name_width);
    row.user_at = row.bytes.length;
    row_add_spaces(row.bytes,
                   name_to_user - (name_length > file_name_width ? name_length : file_name_width));
    row_add(row.bytes, user);
    return true;
}

} // namespace

void show_match(const char* line, size_t length, const char* text, int choice)
{
    listing_row row;
    if (row_of(line, length, text, row))
        show_row(row, choice, text);
}

void search_log(int log, char* text, int choice)
{
    upper_case(text, std::strlen(text));
    // The log is read as it lies; only the lines handed out are read as DOS text. A long
    // scan polls between its blocks, so the caller gets what was sent and the line is watched.
    log_reader_start(log, text, door_kernel);
    ahead_count = ahead_taken = 0;
    long length = log_next_line(log_line, sizeof log_line);
    // An empty log still shows its (empty) earliest entry and the headings.
    if (length < 0)
        log_line[0] = '\0';
    else
        upper_case(log_line, static_cast<size_t>(length));
    show_earliest_entry(log_line, length < 0 ? 0 : static_cast<size_t>(length), choice);
    door_set_colour(door_colour::light_cyan);
    if (length >= 0 && contains(log_line, static_cast<size_t>(length), text))
        show_match(log_line, static_cast<size_t>(length), text, choice);
    // Only lines that hold the text somewhere come back; what the line keeps decides. Rows
    // found ahead at a prompt come first.
    for (;;) {
        if (ahead_taken < ahead_count) {
            const listing_row row = ahead[ahead_taken++]; // the prompt it may bring refills them
            show_row(row, choice, text);
            continue;
        }
        if ((length = log_next_candidate(log_line, sizeof log_line)) < 0)
            break;
        const auto n = static_cast<size_t>(length);
        upper_case(log_line, n);
        if (contains(log_line, n, text))
            show_match(log_line, n, text, choice);
    }
}

} // namespace vok
