// Reads a log through the platform's file windows, hands out the lines the needle may be in,
// and lets the door poll between blocks so a long search still hears the line and the sysop.
#include "app/log_reader.h"

#include <cstdint>
#include <cstring>

#include "platform/dos.h"

namespace vok {

namespace {

constexpr size_t window_size = doorkit::dos_view_size; // the log's bytes looked at at once
constexpr size_t poll_bytes = 1024 * 1024; // looked at between two calls of between_blocks
constexpr size_t sample_size = 64 * 1024; // of the log's start, to choose the needle's bytes by
constexpr char ctrl_z = 0x1A;

const char* block;     // the window onto the log
size_t block_start;    // the first byte not yet handed out; always a line's first byte
size_t block_end;      // the end of the window
uint64_t block_offset; // where block[0] is in the file
bool block_eof;
bool text_over; // a Ctrl-Z that ends the text was met: no line comes after it
int block_handle;
size_t since_poll; // bytes looked at since between_blocks last ran
void (*poll_hook)();
bool at_hand;    // the log is on disk: a read never waits for more of it to be written
bool ahead_read; // this look ahead may still read one window more

char needle_text[needle_max];
needle_plan plan;
bool planned;
scan_path path = best_scan_path();

uint8_t fold(char c)
{
    const auto b = static_cast<uint8_t>(c);
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// The last line feed in text[0, length), or nullptr.
const char* last_line_feed(const char* text, size_t length)
{
    for (size_t i = length; i-- > 0;)
        if (text[i] == '\n')
            return text + i;
    return nullptr;
}

// Moves the window on to start at block_start, with more of the log behind what is left;
// false when nothing more came, or when one line fills the window. A look ahead reads without
// the poll.
bool refill(bool may_poll = true)
{
    if (block_eof || (block_start == 0 && block_end > 0))
        return false;
    if (may_poll && poll_hook != nullptr && since_poll >= poll_bytes && block != nullptr) {
        since_poll = 0;
        poll_hook();
    }
    const uint64_t from = block_offset + block_start;
    const uint64_t seen = block_offset + block_end;
    const doorkit::dos_view view = doorkit::dos_view_at(block_handle, from, window_size);
    block = reinterpret_cast<const char*>(view.bytes);
    block_offset = from;
    block_start = 0;
    block_end = view.length;
    if (from + view.length <= seen) {
        block_eof = true;
        return false;
    }
    since_poll += static_cast<size_t>(from + view.length - seen);
    return true;
}

// Appends block[from, to), part of one line, to `line` as DOS text: carriage returns dropped,
// nothing from a Ctrl-Z that ends the file on. What does not fit is dropped. True when the
// text ended here.
bool append_text(size_t from, size_t to, char* line, size_t size, size_t& kept)
{
    const char* bytes = block + from;
    const size_t n = to - from;
    const size_t body = n > 0 && bytes[n - 1] == '\r' ? n - 1 : n;
    // Most lines hold neither byte but their closing carriage return.
    if (std::memchr(bytes, '\r', body) == nullptr && std::memchr(bytes, ctrl_z, body) == nullptr) {
        const size_t room = size - 1 - kept;
        const size_t take = body < room ? body : room;
        std::memcpy(line + kept, bytes, take);
        kept += take;
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r')
            continue;
        if (c == ctrl_z && doorkit::dos_text_ends_at(block_handle, block_offset + from + i))
            return true;
        if (kept < size - 1)
            line[kept++] = c;
    }
    return false;
}

// Hands out the line that starts at block_start and moves past it; -1 when there is none.
long take_line(char* line, size_t size)
{
    if (text_over || (block_start == block_end && !refill()))
        return -1;
    size_t kept = 0;
    bool any = false; // a byte of text was met
    for (;;) {
        const char* from = block + block_start;
        const void* lf = std::memchr(from, '\n', block_end - block_start);
        const size_t to =
            lf ? static_cast<size_t>(static_cast<const char*>(lf) - block) : block_end;
        const bool ended = append_text(block_start, to, line, size, kept);
        any = kept > 0;
        line[kept] = '\0';
        if (ended) {
            text_over = true;
            block_start = block_end;
            return any ? static_cast<long>(kept) : -1;
        }
        if (lf != nullptr) {
            block_start = to + 1;
            return static_cast<long>(kept);
        }
        // The line goes on past what is read: the rest of it comes with the next read.
        block_start = block_end;
        if (!refill())
            return any ? static_cast<long>(kept) : -1;
    }
}

// Whether line[0, length) holds the needle, blind to case; lines may hold NULs.
bool holds_needle(const char* line, size_t length)
{
    const size_t m = plan.length;
    for (size_t i = 0; i + m <= length; ++i) {
        size_t j = 0;
        while (j < m && fold(line[i + j]) == static_cast<uint8_t>(plan.text[j]))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

} // namespace

void log_reader_start(int handle, const char* needle, void (*between_blocks)())
{
    block_handle = handle;
    block = nullptr;
    block_start = block_end = 0;
    block_offset = 0;
    block_eof = text_over = planned = false;
    // The first poll comes after the first window: it sends on what was shown before the scan
    // (the headings), so the caller reads them while the rest of the log is searched.
    since_poll = poll_bytes;
    poll_hook = between_blocks;
    at_hand = doorkit::dos_reads_at_hand(handle);
    ahead_read = false;
    std::strncpy(needle_text, needle, sizeof needle_text - 1);
    needle_text[sizeof needle_text - 1] = '\0';
}

void log_reader_use(scan_path chosen) { path = chosen; }

long log_next_line(char* line, size_t size) { return take_line(line, size); }

namespace {

// Where the line at block_start ends in the window: its line feed, or the window's end where
// the log ends there; nullptr where the line goes on past the window.
const char* line_end_in_view()
{
    const char* from = block + block_start;
    const void* lf = std::memchr(from, '\n', block_end - block_start);
    return lf ? static_cast<const char*>(lf) : block_eof ? block + block_end : nullptr;
}

// For a look ahead: the window moved on once, without a poll, where the log is on disk. False
// when it may not, or when it could not (one line fills the window) and the log goes on.
bool read_ahead()
{
    if (!ahead_read)
        return false;
    ahead_read = false;
    return refill(false) || block_eof;
}

long next_candidate(char* line, size_t size, bool in_view)
{
    if (!planned) {
        if (in_view)
            return log_beyond_view;
        if (block_end == 0)
            refill();
        plan_needle(plan, needle_text, block, block_end < sample_size ? block_end : sample_size);
        planned = true;
    }
    if (plan.length == 0)
        return in_view ? log_beyond_view : log_next_line(line, size);
    for (;;) {
        if (text_over)
            return -1;
        // Search only the complete lines; the one cut at the window's end waits for the next.
        const char* from = block + block_start;
        const size_t waiting = block_end - block_start;
        const char* last = block_eof ? nullptr : last_line_feed(from, waiting);
        const size_t region = block_eof ? waiting
                              : last    ? static_cast<size_t>(last - from) + 1
                                        : 0;
        const size_t hit = find_candidate(plan, from, region, path);
        if (hit < region) {
            const char* before = last_line_feed(from, hit);
            block_start = before ? static_cast<size_t>(before - block) + 1 : block_start;
            if (in_view) {
                const char* end = line_end_in_view();
                if (end == nullptr) {
                    if (!read_ahead())
                        return log_beyond_view;
                    continue;
                }
                // Whether a Ctrl-Z in it ends the text is a look past the window.
                const char* line_start = block + block_start;
                if (std::memchr(line_start, ctrl_z, static_cast<size_t>(end - line_start)))
                    return log_beyond_view;
            }
            const long n = take_line(line, size);
            if (n < 0 || holds_needle(line, static_cast<size_t>(n)))
                return n;
            continue;
        }
        block_start += region;
        if (in_view && !block_eof) {
            if (!read_ahead())
                return log_beyond_view;
            continue;
        }
        if (refill())
            continue;
        if (block_start == block_end)
            return -1;
        if (!block_eof) {
            // One line fills the whole window: read it as text, then judge it.
            const long n = take_line(line, size);
            if (n < 0 || holds_needle(line, static_cast<size_t>(n)))
                return n;
        }
    }
}

} // namespace

long log_next_candidate(char* line, size_t size) { return next_candidate(line, size, false); }

void log_look_ahead() { ahead_read = at_hand; }

long log_next_candidate_in_view(char* line, size_t size)
{
    return next_candidate(line, size, true);
}

} // namespace vok
