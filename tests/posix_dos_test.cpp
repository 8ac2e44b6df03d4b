// DOS names and files on POSIX, in a temporary directory of their own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/dos_names.h"
#include "tests/dos_directory.h"
#include "tests/dos_text_cases.h"

using namespace doorkit;

namespace fs = std::filesystem;

using dos_dir = dos_directory;

TEST_F(dos_dir, names_resolve_as_dos_would)
{
    put("door.sys", "");
    put("NODE1/DORINFO1.DEF", "");
    put("Logs/Upload.Log", "");
    const struct {
        const char* name;
        bool for_writing;
        const char* path;
    } cases[] = {
        {"door.sys", false, "door.sys"},
        {"DOOR.SYS", false, "door.sys"},
        {".\\DOOR.SYS", false, "./door.sys"},
        {"node1\\dorinfo1.def", false, "NODE1/DORINFO1.DEF"},
        {".\\Node1\\DorInfo1.Def", false, "./NODE1/DORINFO1.DEF"},
        {"logs/upload.log", false, "Logs/Upload.Log"},
        {"missing.sys", false, ""},
        {"nodir\\door.sys", false, ""},
        {"", false, ""},
        {"DOOR.SYS", true, "door.sys"},
        {"node1\\chain.txt", true, "NODE1/chain.txt"},
        {"nodir\\chain.txt", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.for_writing ? dos_find_for_writing(c.name) : dos_find(c.name), c.path);
    }
}

TEST_F(dos_dir, an_exact_name_wins_over_other_cases_and_the_rest_choose_alike)
{
    put("DOOR.SYS", "upper");
    put("door.sys", "lower");
    EXPECT_EQ(dos_find("door.sys"), "door.sys");
    EXPECT_EQ(dos_find("DOOR.SYS"), "DOOR.SYS");
    EXPECT_EQ(dos_find("Door.Sys"), "DOOR.SYS"); // the first in byte order
    EXPECT_EQ(dos_find(fs::absolute("Door.Sys").c_str()), (root_ / "DOOR.SYS").string());
}

TEST_F(dos_dir, text_mode_reading_drops_carriage_returns_and_stops_at_ctrl_z)
{
    const std::string data("BOARD\r\nJOHN\r\r\nA\0B\r\n\x1a"
                           "after\r\n\x1a\r\n\x1a",
                           29);
    put("DORINFO1.DEF", data);
    const int handle = dos_open("dorinfo1.def", dos_open_mode::read_text);
    ASSERT_NE(handle, dos_no_handle);
    char line[8];
    ASSERT_EQ(dos_read_line(handle, line, sizeof line), 6u);
    EXPECT_STREQ(line, "BOARD\n");
    ASSERT_EQ(dos_read_line(handle, line, 4), 3u); // a bounded read leaves the rest
    EXPECT_STREQ(line, "JOH");
    ASSERT_EQ(dos_read_line(handle, line, sizeof line), 2u);
    EXPECT_STREQ(line, "N\n");
    ASSERT_EQ(dos_read_line(handle, line, sizeof line), 4u); // a NUL is a byte of the line
    EXPECT_EQ(std::string(line, 4), std::string("A\0B\n", 4));
    ASSERT_EQ(dos_read_line(handle, line, sizeof line), 7u); // a Ctrl-Z a line follows is a byte
    EXPECT_STREQ(line,
                 "\x1a"
                 "after\n");
    EXPECT_EQ(dos_read_line(handle, line, sizeof line), 0u); // the closing one ends the file
    EXPECT_TRUE(dos_close(handle));

    const int binary = dos_open("DORINFO1.DEF", dos_open_mode::read_binary);
    char all[32];
    EXPECT_EQ(dos_read(binary, all, sizeof all), data.size()); // binary keeps every byte
    dos_close(binary);
}

using dos_text::as_read;
using dos_text::pieces;
using dos_text::read_text;

TEST_F(dos_dir, text_mode_reads_every_shared_case_as_the_simulated_platform_does)
{
    dos_text::check_cases(
        [](const std::string& name, const std::string& data) { put(name, data); });
}

TEST_F(dos_dir, text_mode_holds_across_the_read_buffer)
{
    // Lines of CR LF far past one buffer of reading, and a Ctrl-Z deep inside the file.
    std::string data, expected;
    for (int i = 0; i < 3000; ++i) {
        data += "line " + std::to_string(i) + "\r\n";
        expected += "line " + std::to_string(i) + "\n";
    }
    put("big.log", data + "\x1a" + data + "\x1a\r\n");
    const int handle = dos_open("BIG.LOG", dos_open_mode::read_text);
    ASSERT_NE(handle, dos_no_handle);
    std::string read;
    char line[256];
    while (dos_read_line(handle, line, sizeof line) > 0)
        read += line;
    dos_close(handle);
    EXPECT_EQ(read, expected + "\x1a" + expected);
}

TEST_F(dos_dir, a_ctrl_z_ends_the_file_only_where_nothing_but_ctrl_z_cr_and_lf_follow)
{
    // The Ctrl-Z on either side of the file buffer's and the log reader's block boundaries,
    // and the run of Ctrl-Z, CR and LF after it ending in the same block or blocks later.
    const size_t block = 256 * 1024;
    for (const size_t at :
         {size_t{100}, size_t{8191}, size_t{8192}, block - 1, block, block + 8192}) {
        for (const size_t run : {size_t{0}, size_t{2}, size_t{9000}, block + 5}) {
            for (const bool line_after : {false, true}) {
                SCOPED_TRACE("Ctrl-Z at " + std::to_string(at) + ", a run of " +
                             std::to_string(run) +
                             (line_after ? ", then a line" : ", then the end"));
                std::string data;
                while (data.size() < at)
                    data += "01/01/1993 D:\\FILES\\X.ZIP - ANNE\r\n";
                data.resize(at - 2);
                data += "\r\n\x1a";
                for (size_t i = 0; i < run; ++i)
                    data += "\r\n\x1a"[i % 3];
                std::string expected = as_read(data.substr(0, at));
                if (line_after) {
                    data += "01/02/1993 D:\\FILES\\LATER.ZIP - BOB\r\n";
                    expected = as_read(data);
                    ASSERT_NE(expected.find("LATER.ZIP"), std::string::npos);
                    ASSERT_EQ(expected[as_read(data.substr(0, at)).size()], '\x1a');
                }
                put("t.log", data);
                for (const size_t piece : pieces)
                    ASSERT_EQ(read_text("t.log", piece), expected) << "pieces of " << piece;
            }
        }
    }
}

TEST_F(dos_dir, text_mode_holds_for_reads_of_any_size)
{
    // Carriage returns at every place of a wide chunk, runs of them, NULs, Ctrl-Z bytes all
    // through the file and a closing run of them; read in large blocks and in odd small
    // pieces alike.
    std::string data;
    uint32_t seed = 12345;
    for (int i = 0; i < 200'000; ++i) {
        seed = seed * 1103515245 + 12345;
        const int pick = static_cast<int>((seed >> 16) % 40);
        data += pick == 0   ? '\r'
                : pick == 1 ? '\n'
                : pick == 2 ? '\0'
                : pick == 3 ? '\x1a'
                            : static_cast<char>('a' + pick);
    }
    data += 'z'; // the closing run below is the only one
    put("noise.log", data + "\x1a\r\n\x1a");
    std::string expected;
    for (const char c : data)
        if (c != '\r')
            expected += c;
    for (const size_t piece : pieces)
        EXPECT_EQ(read_text("noise.log", piece), expected) << piece;
}

TEST_F(dos_dir, a_replaced_file_gets_crlf_keeps_its_name_and_permissions)
{
    put("door.sys", "old\r\n");
    chmod("door.sys", 0640);
    const int handle = dos_open(".\\DOOR.SYS", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(dos_write(handle, "COM1:\n2400\n", 11), 11u);
    EXPECT_EQ(get("door.sys"), "old\r\n"); // nothing changes before the close
    EXPECT_TRUE(dos_close(handle));
    EXPECT_EQ(get("door.sys"), "COM1:\r\n2400\r\n");
    EXPECT_EQ(listing(), "door.sys ");
    struct stat st {};
    ASSERT_EQ(stat("door.sys", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(dos_dir, a_new_text_file_gets_the_usual_permissions)
{
    const mode_t old_mask = umask(022);
    const int handle = dos_open("CHAIN.TXT", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    dos_write(handle, "x\n", 2);
    EXPECT_TRUE(dos_close(handle));
    umask(old_mask);
    struct stat st {};
    ASSERT_EQ(stat("CHAIN.TXT", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(get("CHAIN.TXT"), "x\r\n");
}

TEST_F(dos_dir, a_replacement_that_cannot_be_written_leaves_the_old_file)
{
    put("sfdoors.dat", "the old file\r\n");
    // A file size limit makes the writes fail part way, as a full disk would.
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const int handle = dos_open("SFDOORS.DAT", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string line(99, 'x');
    for (int i = 0; i < 200; ++i)
        dos_write(handle, (line + "\n").c_str(), 100);
    const bool kept = dos_close(handle);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(kept);
    EXPECT_EQ(get("sfdoors.dat"), "the old file\r\n");
    EXPECT_EQ(listing(), "sfdoors.dat "); // no temporary left behind
}

TEST_F(dos_dir, writing_in_place_never_creates_or_truncates)
{
    EXPECT_EQ(dos_open("EXITINFO.BBS", dos_open_mode::write_binary), dos_no_handle);
    EXPECT_EQ(listing(), "");
    put("exitinfo.bbs", "abcdef");
    const int handle = dos_open("EXITINFO.BBS", dos_open_mode::write_binary);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(dos_write(handle, "XY\n", 3), 3u);
    EXPECT_TRUE(dos_close(handle));
    EXPECT_EQ(get("exitinfo.bbs"), "XY\ndef"); // binary: no CR added
}

TEST_F(dos_dir, a_directory_is_no_file_and_reads_and_writes_keep_to_their_mode)
{
    fs::create_directory("DOOR.SYS");
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::read_text), dos_no_handle);
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::replace_text), dos_no_handle);
    put("log.txt", "abc\n");
    const int handle = dos_open("LOG.TXT", dos_open_mode::read_text);
    EXPECT_EQ(dos_write(handle, "x", 1), 0u);
    dos_close(handle);
    EXPECT_EQ(get("log.txt"), "abc\n");
}

TEST_F(dos_dir, a_fifo_is_no_file_and_opening_it_never_waits)
{
    ASSERT_EQ(mkfifo("DOOR.SYS", 0644), 0);
    ASSERT_EQ(mkfifo("EXITINFO.BBS", 0644), 0);
    // An open that waited for the fifo's other end would wait for ever: the alarm ends the run.
    alarm(20);
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::read_text), dos_no_handle);
    EXPECT_EQ(dos_open("exitinfo.bbs", dos_open_mode::read_binary), dos_no_handle);
    EXPECT_EQ(dos_open("exitinfo.bbs", dos_open_mode::write_binary), dos_no_handle);
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::replace_text), dos_no_handle);
    alarm(0);
    EXPECT_TRUE(fs::is_fifo("DOOR.SYS"));
    EXPECT_TRUE(fs::is_fifo("EXITINFO.BBS"));
    EXPECT_EQ(listing(), "DOOR.SYS EXITINFO.BBS ");
}

TEST_F(dos_dir, the_directory_is_found_case_blind_and_set_back)
{
    fs::create_directory("Node1");
    char before[512];
    ASSERT_TRUE(dos_get_directory(before, sizeof before));
    ASSERT_TRUE(dos_set_directory("NODE1"));
    EXPECT_EQ(fs::current_path(), root_ / "Node1");
    EXPECT_FALSE(dos_set_directory("nowhere"));
    ASSERT_TRUE(dos_set_directory(before));
    EXPECT_EQ(fs::current_path(), root_);
    char tiny[2];
    EXPECT_FALSE(dos_get_directory(tiny, sizeof tiny));
}

// Finding by a pattern: blind to case, files only, in byte order, a subdirectory by its DOS
// path; what does not fit the caller's buffer is cut, never overrun.
TEST_F(dos_dir, a_pattern_finds_files_of_any_case_in_byte_order)
{
    put("dorinfo3.def", "x");
    put("DORINFO2.DEF", "x");
    put("DORINFO.TXT", "x");
    put("node/DorInfo7.Def", "x");
    fs::create_directories("DORINFO9.DEF"); // a directory is no file
    const auto found = [](const char* pattern, size_t size = 32) {
        std::vector<std::string> names;
        char name[32];
        for (bool more = dos_find_first(pattern, name, size); more;
             more = dos_find_next(name, size))
            names.push_back(name);
        return names;
    };
    EXPECT_EQ(found("DORINFO*.DEF"), (std::vector<std::string>{"DORINFO2.DEF", "dorinfo3.def"}));
    EXPECT_EQ(found(".\\dorinfo?.def"), (std::vector<std::string>{"DORINFO2.DEF", "dorinfo3.def"}));
    EXPECT_EQ(found("NODE\\DORINFO*.DEF"), std::vector<std::string>{"DorInfo7.Def"});
    EXPECT_EQ(found("*.TXT"), std::vector<std::string>{"DORINFO.TXT"});
    EXPECT_EQ(found("DORINFO2.DEF", 5), std::vector<std::string>{"DORI"});
    EXPECT_EQ(found("NOTHERE\\*"), std::vector<std::string>{});
    EXPECT_EQ(found("DORINFO?.TXT"), std::vector<std::string>{});
}

namespace {

// Every byte of `handle` through its windows, asking each next window from `keep` bytes
// before the last one's end, as a reader that keeps a line cut at a window's end does. Each
// window is checked to hold the file's bytes from the offset asked.
std::string viewed(int handle, size_t keep, const std::string* expected = nullptr)
{
    std::string bytes;
    uint64_t offset = 0, end = 0;
    for (;;) {
        const dos_view view = dos_view_at(handle, offset, dos_view_size);
        EXPECT_LE(view.length, dos_view_size);
        const std::string window(reinterpret_cast<const char*>(view.bytes), view.length);
        if (expected != nullptr) {
            EXPECT_EQ(window, expected->substr(offset, view.length)) << "at " << offset;
        }
        if (offset + view.length <= end)
            return bytes;
        bytes.append(window, end - offset, std::string::npos);
        end = offset + view.length;
        offset = keep < view.length ? end - keep : end;
    }
}

// Under an exclusive lock: the counter in COUNTER.TXT read, one added, and the file
// replaced whole. False when a step failed.
bool add_one()
{
    const int lock = dos_lock("COUNTER.TXT", dos_lock_mode::exclusive);
    if (lock == dos_no_handle)
        return false;
    char text[32] = {};
    const int in = dos_open("COUNTER.TXT", dos_open_mode::read_binary);
    const size_t got = in == dos_no_handle ? 0 : dos_read(in, text, sizeof text - 1);
    const bool read = in != dos_no_handle && dos_close(in);
    const std::string next = std::to_string(std::atoi(text) + 1) + "\n";
    const int out = dos_open("COUNTER.TXT", dos_open_mode::replace_binary);
    const bool written = out != dos_no_handle &&
                         dos_write(out, next.data(), next.size()) == next.size() && dos_close(out);
    dos_unlock(lock);
    return read && got > 0 && written;
}

} // namespace

TEST_F(dos_dir, a_file_is_viewed_window_by_window_as_its_bytes_are)
{
    const size_t sizes[] = {0, 1, dos_view_size - 1, dos_view_size, dos_view_size + 1,
                            dos_view_size * 5 / 2};
    for (const size_t size : sizes)
        for (const size_t keep : {size_t{0}, size_t{100}, size_t{4097}}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(keep) + " kept");
            std::string data(size, '\0');
            uint32_t seed = 7;
            for (char& c : data)
                c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
            put("big.log", data);
            const int handle = dos_open("BIG.LOG", dos_open_mode::read_binary);
            ASSERT_NE(handle, dos_no_handle);
            EXPECT_EQ(viewed(handle, keep, &data), data);
            EXPECT_TRUE(dos_close(handle));
        }
}

TEST_F(dos_dir, only_a_file_on_disk_has_its_reads_at_hand)
{
    // A fifo is refused at open; a device is what is left that a read may wait on.
    put("disk.log", "x\n");
    const struct {
        const char* name;
        bool at_hand;
    } cases[] = {{"DISK.LOG", true}, {"/proc/self/cmdline", true}, {"/dev/null", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int handle = dos_open(c.name, dos_open_mode::read_binary);
        ASSERT_NE(handle, dos_no_handle);
        EXPECT_EQ(dos_reads_at_hand(handle), c.at_hand);
        dos_close(handle);
    }
}

TEST_F(dos_dir, a_file_that_says_it_is_empty_but_holds_bytes_is_read_on)
{
    // The system's own files have no size.
    ASSERT_EQ(fs::file_size("/proc/self/cmdline"), 0u);
    const std::string data = get("/proc/self/cmdline");
    ASSERT_FALSE(data.empty());
    const int handle = dos_open("/proc/self/cmdline", dos_open_mode::read_binary);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(viewed(handle, 10, &data), data);
    EXPECT_TRUE(dos_close(handle));
}

TEST_F(dos_dir, a_file_that_grows_is_seen_to_grow_and_one_cut_short_ends_where_it_was_cut)
{
    put("grows.log", "first\n");
    int handle = dos_open("GROWS.LOG", dos_open_mode::read_binary);
    EXPECT_EQ(dos_view_at(handle, 0, dos_view_size).length, 6u);
    std::ofstream("grows.log", std::ios::binary | std::ios::app) << "second\n";
    const dos_view grown = dos_view_at(handle, 6, dos_view_size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(grown.bytes), grown.length), "second\n");
    EXPECT_EQ(dos_view_at(handle, 13, dos_view_size).length, 0u);
    std::ofstream("grows.log", std::ios::binary | std::ios::app) << "third\n";
    const dos_view again = dos_view_at(handle, 13, dos_view_size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.bytes), again.length), "third\n");
    EXPECT_TRUE(dos_close(handle));

    // A log rotated in place while it is searched: the window keeps the bytes it was given,
    // and the file ends where the next read finds its end.
    put("cut.log", std::string(3 * dos_view_size, 'x'));
    handle = dos_open("CUT.LOG", dos_open_mode::read_binary);
    const dos_view window = dos_view_at(handle, 0, dos_view_size);
    ASSERT_EQ(window.length, dos_view_size);
    fs::resize_file("cut.log", 10000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(window.bytes), window.length),
              std::string(dos_view_size, 'x'));
    const dos_view after = dos_view_at(handle, 100, dos_view_size);
    EXPECT_EQ(100 + after.length, dos_view_size); // ends where the last one did: the end
    EXPECT_EQ(dos_view_at(handle, dos_view_size, dos_view_size).length, 0u);
    EXPECT_TRUE(dos_close(handle)); // a shorter file is no failed read
}

// Writers in processes of their own each add to one counter many times while a reader looks
// at it under a shared lock: no addition is lost, the reader never sees a file half written,
// and nothing but the file and its lock file is left beside it.
TEST_F(dos_dir, locked_replacements_from_many_processes_lose_nothing)
{
    put("COUNTER.TXT", "0\n");
    constexpr int writers = 8, each = 25;
    std::vector<pid_t> children;
    for (int w = 0; w <= writers; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid != 0) {
            children.push_back(pid);
            continue;
        }
        bool ok = true;
        if (w == writers) { // the reader
            for (int i = 0; i < 200 && ok; ++i) {
                const int lock = dos_lock("COUNTER.TXT", dos_lock_mode::shared);
                const std::string text = get("COUNTER.TXT");
                ok = lock != dos_no_handle && !text.empty() && text.back() == '\n';
                dos_unlock(lock);
            }
        } else {
            for (int i = 0; i < each && ok; ++i)
                ok = add_one();
        }
        _exit(ok ? 0 : 1);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(get("COUNTER.TXT"), std::to_string(writers * each) + "\n");
    EXPECT_EQ(listing(), "COUNTER.TXT COUNTER.TXT.lock ");
}

// The replacement keeps its bytes as they are, and a lock needs a directory to lie in.
TEST_F(dos_dir, a_binary_replacement_is_the_bytes_written_and_a_lock_needs_its_directory)
{
    const std::string bytes("a\nb\r\n\x1a\0z", 8);
    const int out = dos_open("DATA.BIN", dos_open_mode::replace_binary);
    ASSERT_NE(out, dos_no_handle);
    EXPECT_EQ(dos_write(out, bytes.data(), bytes.size()), bytes.size());
    EXPECT_TRUE(dos_close(out));
    EXPECT_EQ(get("DATA.BIN"), bytes);

    EXPECT_EQ(dos_lock("NOWHERE/DATA.BIN", dos_lock_mode::shared), dos_no_handle);
    // Two shared locks are held at once.
    const int first = dos_lock("DATA.BIN", dos_lock_mode::shared);
    const int second = dos_lock("DATA.BIN", dos_lock_mode::shared);
    EXPECT_NE(first, dos_no_handle);
    EXPECT_NE(second, dos_no_handle);
    dos_unlock(first);
    dos_unlock(second);
}
