#include "platform/sim/sim.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/screen/screen.h"
#include "platform/wait.h"

namespace {

sim_platform state;
std::jmp_buf* run_exit = nullptr;

// A run that reads the clock this often without waiting is spinning.
constexpr uint32_t spin_limit = 10'000'000;
// A wait this long past the last scripted event can only be a hang.
constexpr uint32_t hang_limit = 20 * 60 * 60 * 18; // about 20 hours of ticks

[[noreturn]] void end_run(int code)
{
    state.exit_code = code;
    if (run_exit == nullptr) {
        std::fprintf(stderr, "simulated program ended (%d) outside sim_run\n", code);
        std::abort();
    }
    std::longjmp(*run_exit, 1);
}

void apply(const sim_event& event)
{
    switch (event.kind) {
    case sim_event_kind::caller_bytes:
        for (char c : event.bytes)
            state.line_input.push_back(static_cast<uint8_t>(c));
        break;
    case sim_event_kind::local_key:
        // A key word of 0 means "no key" to the keyboard's callers; no key makes it.
        if (event.key != 0)
            state.keys.push_back(event.key);
        break;
    case sim_event_kind::carrier_lost:
        state.carrier = false;
        break;
    case sim_event_kind::carrier_back:
        state.carrier = true;
        break;
    case sim_event_kind::snapshot:
        state.snapshots.push_back(console_screen());
        break;
    case sim_event_kind::stops_reading:
        state.line_room = 0;
        break;
    case sim_event_kind::reads_again:
        state.line_room = -1;
        break;
    case sim_event_kind::end_signal:
        state.end_requested = true;
        break;
    }
}

void apply_due_events()
{
    while (state.next_event < state.events.size() &&
           state.events[state.next_event].tick <= state.elapsed)
        apply(state.events[state.next_event++]);
}

uint16_t line_status()
{
    // Transmitter empty or not, and the bit a FOSSIL always sets.
    uint16_t ax = state.line_room == 0 ? 0x0008 : 0x6008;
    if (!state.line_input.empty())
        ax |= fossil_data_waiting;
    if (state.carrier)
        ax |= fossil_carrier;
    return ax;
}

std::string file_key(const char* name)
{
    while (name[0] == '.' && name[1] == '\\')
        name += 2;
    std::string key(name);
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

struct open_file {
    bool in_use;
    dos_open_mode mode;
    std::string key;
    std::string name;
    std::string data; // what is read, or what a replacement has gathered
    size_t position;
    bool failed;      // a write failed: a replacement is not kept; a read failed
};

constexpr int max_open_files = 8;
open_file open_files[max_open_files];
dos_error open_failure = dos_error::none;
const char* failure_text = "no failure"; // what dos_failure_text answers

// A file whose reads are told to fail ends there, and the close reports it.
void fail_reads(open_file& file)
{
    auto found = state.faults.read_fails_after.find(file.key);
    if (found != state.faults.read_fails_after.end() && found->second < file.data.size()) {
        file.data.resize(found->second);
        file.failed = true;
    }
}

open_file* handle_file(int handle)
{
    if (handle < 0 || handle >= max_open_files || !open_files[handle].in_use)
        return nullptr;
    return &open_files[handle];
}

bool tail_byte(char c) { return c == '\x1a' || c == '\r' || c == '\n'; }

// DOS text mode: carriage returns are dropped, and a Ctrl-Z ends the text only where nothing
// but Ctrl-Z, CR and LF follow it; anywhere else it is an ordinary byte.
std::string as_text(const std::string& data)
{
    size_t tail = data.size();
    while (tail > 0 && tail_byte(data[tail - 1]))
        --tail;
    std::string text;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\x1a' && i >= tail)
            break;
        if (c != '\r')
            text += c;
    }
    return text;
}

} // namespace

sim_platform& sim() { return state; }

void sim_reset()
{
    state = sim_platform{};
    for (open_file& file : open_files)
        file = open_file{};
    open_failure = dos_error::none;
    failure_text = "no failure";
    screen_reset(console_screen());
}

void sim_schedule(const sim_event& event)
{
    auto at = std::upper_bound(state.events.begin() + static_cast<long>(state.next_event),
                               state.events.end(), event.tick,
                               [](uint32_t tick, const sim_event& e) { return tick < e.tick; });
    state.events.insert(at, event);
    apply_due_events();
}

void sim_advance(uint32_t ticks)
{
    state.elapsed += ticks;
    state.clock_reads_unwaited = 0;
    apply_due_events();
}

void sim_put_file(const std::string& name, const std::string& data)
{
    state.files[file_key(name.c_str())] = sim_file{name, data};
}

const std::string* sim_file_data(const std::string& name)
{
    auto found = state.files.find(file_key(name.c_str()));
    return found == state.files.end() ? nullptr : &found->second.data;
}

std::vector<uint8_t> sim_fossil_functions()
{
    std::vector<uint8_t> functions;
    for (const sim_fossil_call& call : state.fossil_calls)
        functions.push_back(call.function());
    return functions;
}

int sim_run(const std::function<void()>& body)
{
    std::jmp_buf here;
    std::jmp_buf* outer = run_exit;
    run_exit = &here;
    if (setjmp(here) == 0) {
        body();
        state.exit_code = sim_returned;
    }
    run_exit = outer;
    return state.exit_code;
}

// --- the FOSSIL driver ---

void fossil_int14(fossil_regs& regs)
{
    sim_fossil_call call{regs, regs};
    const uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    const uint8_t al = static_cast<uint8_t>(regs.ax);
    switch (function) {
    case 0x04:
        if (state.driver_present) {
            state.port_open = true;
            regs.ax = fossil_signature;
        }
        break;
    case 0x00:
        state.line_code = al;
        regs.ax = line_status();
        break;
    case 0x01:
        // The driver waits for room; with nothing left that could make some, for ever.
        while (state.line_room == 0) {
            if (state.next_event >= state.events.size())
                end_run(sim_hung);
            sim_advance(state.events[state.next_event].tick - state.elapsed);
        }
        if (state.line_room > 0)
            --state.line_room;
        state.line_output += static_cast<char>(al);
        state.line_output_ticks.push_back(state.elapsed);
        if (state.carrier_after_transmits >= 0 &&
            state.line_output.size() >= static_cast<size_t>(state.carrier_after_transmits))
            state.carrier = false;
        regs.ax = line_status();
        break;
    case 0x02:
        if (state.line_input.empty()) {
            regs.ax = 0x8000; // timeout: the kit asked with nothing waiting
        } else {
            regs.ax = state.line_input.front();
            state.line_input.pop_front();
            if (++state.receives == state.faults.carrier_after_receives)
                state.carrier = false;
        }
        break;
    case 0x03:
        regs.ax = line_status();
        break;
    case 0x05:
        state.port_open = false;
        break;
    case 0x06:
        state.dtr = al != 0;
        break;
    case 0x0A:
        state.line_input.clear();
        break;
    case fossil_function_set_speed:
        state.line_speed = uint32_t{regs.bx} | uint32_t{regs.cx} << 16;
        regs.ax = line_status();
        break;
    default:
        break;
    }
    call.out = regs;
    state.fossil_calls.push_back(call);
}

bool fossil_describe_line(int8_t, char* text, size_t size)
{
    if (state.line_description.empty() || size == 0)
        return false;
    std::snprintf(text, size, "%s", state.line_description.c_str());
    return true;
}

void fossil_offer_line(int8_t port, fossil_line_kind kind, int handle)
{
    state.offered_line = std::string(kind == fossil_line_telnet ? "telnet:" : "serial:") +
                         std::to_string(handle) + "@" + std::to_string(port);
}

// --- the keyboard and the sysop's texts ---

uint16_t console_key_waiting() { return state.keys.empty() ? 0 : state.keys.front(); }

uint16_t console_take_key()
{
    if (state.keys.empty())
        return 0;
    const uint16_t key = state.keys.front();
    state.keys.pop_front();
    return key;
}

void console_sysop_text(const char* text) { state.sysop_text += text; }

bool console_take_note(char* text, size_t size)
{
    if (state.console_note.empty() || size == 0)
        return false;
    std::snprintf(text, size, "%s", state.console_note.c_str());
    state.console_note.clear();
    return true;
}

// --- the clocks and the wait ---

uint32_t clock_ticks()
{
    if (++state.clock_reads_unwaited > spin_limit)
        end_run(sim_spinning);
    return state.start_tick + state.elapsed;
}

clock_date clock_local_date() { return state.date; }

uint32_t clock_seconds()
{
    const uint64_t ticks = uint64_t{clock_ticks()};
    return static_cast<uint32_t>(ticks * 10000 / 182065);
}

void wait_for_input(uint32_t ticks)
{
    ++state.waits;
    state.wait_requests.push_back(ticks);
    state.clock_reads_unwaited = 0;
    if (!state.line_input.empty() || !state.keys.empty()) {
        // Input that waits and is never taken would make every wait return at once.
        if (++state.waits_unanswered > spin_limit)
            end_run(sim_spinning);
        return;
    }
    state.waits_unanswered = 0;
    uint32_t step = ticks;
    if (state.next_event < state.events.size()) {
        step = std::min(step, state.events[state.next_event].tick - state.elapsed);
    } else {
        const uint32_t last = state.events.empty() ? 0 : state.events.back().tick;
        if (state.elapsed - last > hang_limit)
            end_run(sim_hung);
    }
    sim_advance(step);
}

void wait_ticks(uint32_t ticks)
{
    ++state.waits;
    sim_advance(ticks);
}

// --- DOS ---

namespace {

// The words a system gives for each cause of a failed open.
int open_failed()
{
    switch (open_failure) {
    case dos_error::not_found:
        failure_text = "No such file or directory";
        break;
    case dos_error::access_denied:
        failure_text = "Permission denied";
        break;
    case dos_error::too_many_open:
        failure_text = "Too many open files";
        break;
    case dos_error::not_a_file:
        failure_text = "not a regular file";
        break;
    default:
        failure_text = "Input/output error";
        break;
    }
    return dos_no_handle;
}

} // namespace

int dos_open(const char* name, dos_open_mode mode)
{
    int handle = 0;
    while (handle < max_open_files && open_files[handle].in_use)
        ++handle;
    if (handle == max_open_files) {
        open_failure = dos_error::too_many_open;
        return open_failed();
    }

    state.files_opened.push_back(name);
    const std::string key = file_key(name);
    const std::vector<std::string>& unopenable = state.faults.unopenable;
    if (std::find(unopenable.begin(), unopenable.end(), key) != unopenable.end()) {
        open_failure = dos_error::not_found;
        return open_failed();
    }
    auto fails = state.faults.open_errors.find(key);
    if (fails != state.faults.open_errors.end()) {
        open_failure = fails->second;
        return open_failed();
    }
    if (state.faults.read_only &&
        (mode == dos_open_mode::write_binary || mode == dos_open_mode::replace_text)) {
        open_failure = dos_error::access_denied;
        return open_failed();
    }
    auto existing = state.files.find(key);
    open_file& file = open_files[handle];
    file = open_file{true, mode, key, name, {}, 0, false};
    switch (mode) {
    case dos_open_mode::read_text:
    case dos_open_mode::read_binary:
    case dos_open_mode::write_binary:
        if (existing == state.files.end()) {
            file = open_file{};
            open_failure = dos_error::not_found;
            return open_failed();
        }
        file.name = existing->second.name;
        if (mode == dos_open_mode::read_text)
            file.data = as_text(existing->second.data);
        else if (mode == dos_open_mode::read_binary)
            file.data = existing->second.data;
        fail_reads(file);
        break;
    case dos_open_mode::replace_text:
        if (existing != state.files.end())
            file.name = existing->second.name;
        break;
    }
    return handle;
}

dos_error dos_open_failure() { return open_failure; }

size_t dos_read_line(int handle, char* buffer, size_t size)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || size == 0 || file->position >= file->data.size())
        return 0;
    size_t n = 0;
    while (n + 1 < size && file->position < file->data.size()) {
        const char c = file->data[file->position++];
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n;
}

size_t dos_read(int handle, void* buffer, size_t count)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || file->position >= file->data.size())
        return 0;
    const size_t n = std::min(count, file->data.size() - file->position);
    std::memcpy(buffer, file->data.data() + file->position, n);
    file->position += n;
    return n;
}

size_t dos_write(int handle, const void* data, size_t count)
{
    open_file* file = handle_file(handle);
    if (file == nullptr)
        return 0;
    const char* bytes = static_cast<const char*>(data);
    if (file->mode != dos_open_mode::replace_text && file->mode != dos_open_mode::write_binary)
        return 0;
    ++state.writes;
    const bool disk_full = state.faults.disk_space >= 0 &&
                           static_cast<long>(count) > state.faults.disk_space;
    if (state.writes == state.faults.fail_write || disk_full) {
        file->failed = true;
        failure_text = disk_full ? "No space left on device" : "Input/output error";
        return 0;
    }
    if (state.faults.disk_space >= 0)
        state.faults.disk_space -= static_cast<long>(count);
    if (file->mode == dos_open_mode::replace_text) {
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n')
                file->data += '\r';
            file->data += bytes[i];
        }
        return count;
    }
    if (file->mode == dos_open_mode::write_binary) {
        std::string& disk = state.files[file->key].data;
        if (disk.size() < file->position + count)
            disk.resize(file->position + count);
        disk.replace(file->position, count, bytes, count);
        file->position += count;
        return count;
    }
    return 0;
}

bool dos_close(int handle)
{
    open_file* file = handle_file(handle);
    if (file == nullptr)
        return false;
    const bool written =
        file->mode == dos_open_mode::replace_text || file->mode == dos_open_mode::write_binary;
    const bool kept = !file->failed && (!written || !state.faults.fail_close);
    if (written && !file->failed && !kept)
        failure_text = "Input/output error";
    if (kept && file->mode == dos_open_mode::replace_text)
        state.files[file->key] = sim_file{file->name, file->data};
    if (kept && written)
        state.files_written.push_back(file->name);
    *file = open_file{};
    return kept;
}

namespace {

// DOS wildcards on names already in upper case: * any run of characters, ? any one.
bool wildcard_match(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return wildcard_match(pattern + 1, name) || (*name != '\0' && wildcard_match(pattern, name + 1));
    return *name != '\0' && (*pattern == '?' || *pattern == *name) && wildcard_match(pattern + 1, name + 1);
}

std::vector<std::string> found_names; // what dos_find_next has still to give
size_t found_next = 0;

bool give_found(char* name, size_t size)
{
    if (found_next >= found_names.size() || size == 0)
        return false;
    const std::string& next = found_names[found_next++];
    const size_t n = std::min(next.size(), size - 1);
    std::memcpy(name, next.data(), n);
    name[n] = '\0';
    return true;
}

} // namespace

bool dos_find_first(const char* pattern, char* name, size_t size)
{
    const std::string key = file_key(pattern);
    const size_t slash = key.rfind('\\');
    const std::string directory = slash == std::string::npos ? "" : key.substr(0, slash + 1);
    const std::string wanted = key.substr(directory.size());
    found_names.clear();
    found_next = 0;
    for (const auto& [file, data] : state.files) {
        if (file.compare(0, directory.size(), directory) != 0)
            continue;
        const std::string rest = file.substr(directory.size());
        if (rest.find('\\') == std::string::npos && wildcard_match(wanted.c_str(), rest.c_str()))
            found_names.push_back(data.name.substr(data.name.size() - rest.size()));
    }
    return give_found(name, size);
}

bool dos_find_next(char* name, size_t size) { return give_found(name, size); }

bool dos_get_directory(char* buffer, size_t size)
{
    if (state.directory.size() + 1 > size)
        return false;
    std::memcpy(buffer, state.directory.c_str(), state.directory.size() + 1);
    return true;
}

bool dos_set_directory(const char* path)
{
    state.directory = path;
    return true;
}

const char* dos_getenv(const char* name)
{
    auto found = state.environment.find(name);
    return found == state.environment.end() ? nullptr : found->second.c_str();
}

const char* dos_failure_text() { return failure_text; }

bool dos_append_line(const char* name, const char* line)
{
    if (state.faults.read_only) {
        failure_text = "Read-only file system";
        return false;
    }
    sim_file& file = state.files[file_key(name)];
    if (file.name.empty())
        file.name = name;
    file.data += std::string(line) + "\n";
    return true;
}

char dos_switch_character() { return '/'; }

bool dos_desqview_running() { return false; }

bool dos_end_requested() { return state.end_requested; }

bool dos_run(const char* program, const char* arguments)
{
    state.runs.push_back(std::string(program) + " " + arguments);
    if (state.on_run)
        state.on_run();
    return true;
}

void dos_exit(int code) { end_run(code & 0xFF); }
