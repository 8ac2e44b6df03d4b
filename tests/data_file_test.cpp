// The door's own data file on the simulated platform: what is read, what is replaced, which
// locks are taken and that each is given back, however the call ends.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "tests/board.h"
#include "tests/kit_fixture.h"

namespace {

// Drives door_data_read and door_data_update against simulated files and compares the result, the
// bytes left on disk and the log of locks. A read holds a shared lock; an update holds an
// exclusive one while it reads the file into the buffer, lets a function change it there and
// writes it back whole. The 16-byte buffer is small enough for the cases to reach its limit and go
// one byte past it.
class data_file_test : public kit_test {
protected:
    char buffer[16]{};
    // Starts at a value that no case expects, so the first read has to set it even when there is
    // no file.
    size_t length = 99;
};

// Appends "+" to what the file holds.
bool append_plus(char* data, size_t& length, size_t size, void*)
{
    // Saying no makes the update end as unchanged with the file as it was. With 16 bytes in a
    // buffer of 16 there is no room for the plus.
    if (length >= size)
        return false;
    data[length++] = '+';
    return true;
}

} // namespace

TEST_F(data_file_test, a_read_takes_the_whole_file_under_a_shared_lock)
{
    struct read_case {
        const char* name;
        std::optional<std::string> on_disk; // none: no such file
        // A missing file counts as done with nothing read, the same as an empty one, so a door's
        // first run needs no special case. A file of 17 bytes is too_large and gives a length of
        // 0, not its first 16 bytes.
        door_data_result result;
        std::string read;
    };
    // The length is given because the text holds a NUL; without it the string would end after five
    // bytes.
    const std::string raw("a\r\nb\x1a\0c", 7); // no text mode: CR, Ctrl-Z and NUL stay
    const read_case cases[] = {
        {"not there yet", std::nullopt, door_data_result::done, ""},
        {"empty", "", door_data_result::done, ""},
        {"bytes as they are", raw, door_data_result::done, raw},
        {"exactly the buffer", "0123456789abcdef", door_data_result::done, "0123456789abcdef"},
        {"one byte more", "0123456789abcdefg", door_data_result::too_large, ""},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls this once for a test, but each case needs a fresh platform: the lock
        // log is compared whole, and a file from the case before would spoil the missing one.
        SetUp();
        if (c.on_disk)
            sim_put_file("C:\\SCORES.DAT", *c.on_disk);
        EXPECT_EQ(door_data_read("C:\\SCORES.DAT", buffer, sizeof buffer, length), c.result);
        EXPECT_EQ(std::string(buffer, length), c.read);
        EXPECT_EQ(
            sim().locks,
            (std::vector<std::string>{"shared C:\\SCORES.DAT", "released shared C:\\SCORES.DAT"}));
    }

    SetUp();
    sim_put_file("SCORES.DAT", "abc");
    sim().faults.read_fails_after["SCORES.DAT"] = 1;
    EXPECT_EQ(door_data_read("SCORES.DAT", buffer, sizeof buffer, length),
              door_data_result::failed);
    // One byte could be read before the fault, but a failed read reports none.
    EXPECT_EQ(length, 0u);
    sim().faults.unopenable.push_back("SCORES.DAT.LOCK");
    EXPECT_EQ(door_data_read("SCORES.DAT", buffer, sizeof buffer, length),
              door_data_result::failed);
}

TEST_F(data_file_test, an_update_replaces_the_whole_file_or_leaves_it_as_it_was)
{
    struct update_case {
        const char* name;
        const char* on_disk; // nullptr: no such file
        // A case may plant a fault in the write, in the disk space or in the lock. The lock is a
        // file of its own, the data file's name with .LOCK added, so it can fail while the data
        // file is in order.
        void (*fault)();     // nullptr: none
        door_data_result result;
        const char* after; // nullptr: no such file
    };
    const update_case cases[] = {
        {"made when not there", nullptr, nullptr, door_data_result::done, "+"},
        {"added to", "ab", nullptr, door_data_result::done, "ab+"},
        {"too large to read: untouched",
         "0123456789abcdefg",
         nullptr,
         door_data_result::too_large,
         "0123456789abcdefg"},
        {"full: the change says no",
         "0123456789abcdef",
         nullptr,
         door_data_result::unchanged,
         "0123456789abcdef"},
        {"the write fails: the old file stays",
         "ab",
         [] { sim().faults.fail_write = 1; },
         door_data_result::failed,
         "ab"},
        {"no room on the disk",
         "ab",
         [] { sim().faults.disk_space = 1; },
         door_data_result::failed,
         "ab"},
        {"no lock: not even read",
         "ab",
         [] { sim().faults.unopenable.push_back("SCORES.DAT.LOCK"); },
         door_data_result::failed,
         "ab"},
    };
    for (const update_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.on_disk != nullptr)
            sim_put_file("SCORES.DAT", c.on_disk);
        // Planted after the file is in place, so that it strikes the update and not the setting
        // up.
        if (c.fault != nullptr)
            c.fault();
        EXPECT_EQ(door_data_update("SCORES.DAT", buffer, sizeof buffer, append_plus, nullptr),
                  c.result);
        const std::string* after = sim_file_data("SCORES.DAT");
        // Stops the test here if only one of the two is there, before either is used as text.
        ASSERT_EQ(after != nullptr, c.after != nullptr);
        if (after != nullptr) {
            EXPECT_EQ(*after, c.after);
        }
        // Cases that refuse the change, as too large or unchanged, are checked here too: they also
        // have to give the lock back.
        if (c.fault == nullptr) {
            EXPECT_EQ(sim().locks,
                      (std::vector<std::string>{"exclusive SCORES.DAT",
                                                "released exclusive SCORES.DAT"}));
        }
    }
}

TEST_F(data_file_test, a_lambda_changes_the_file_and_a_change_longer_than_the_buffer_is_refused)
{
    sim_put_file("SCORES.DAT", "3");
    int seen = 0;
    EXPECT_EQ(door_data_update("SCORES.DAT",
                               buffer,
                               sizeof buffer,
                               [&seen](char* data, size_t& count, size_t) {
                                   seen = data[0] - '0';
                                   std::memcpy(data, "4 high", 6);
                                   // The count goes in as the bytes read, here 1, and comes out as
                                   // the bytes to write. The six bytes replace the old content
                                   // whole.
                                   count = 6;
                                   return true;
                               }),
              door_data_result::done);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(*sim_file_data("SCORES.DAT"), "4 high");

    EXPECT_EQ(door_data_update("SCORES.DAT",
                               buffer,
                               sizeof buffer,
                               [](char*, size_t& count, size_t size) {
                                   // 17 for a buffer of 16. The update has to check the count
                                   // after the change, or it would write a byte from beyond the
                                   // buffer.
                                   count = size + 1;
                                   return true;
                               }),
              door_data_result::failed);
    EXPECT_EQ(*sim_file_data("SCORES.DAT"), "4 high");
}

// The session may end inside the change (its output polls the kernel): the lock goes back and
// the file stays as it was.
TEST(data_file, a_session_that_ends_inside_the_change_gives_the_lock_back)
{
    scenario scene = door_scenario({{"DORINFO1.DEF", plain_dorinfo()}, {"WALL.TXT", "old\n"}}, [] {
        door_start();
        static char wall[64];
        door_data_update("WALL.TXT", wall, sizeof wall, [](char*, size_t&, size_t) {
            // The run ends in this call, so the change never gets to return true and nothing is
            // written.
            door_shutdown(door_exit::normal);
            return true;
        });
    });
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.files.at("WALL.TXT").data, "old\n");
    EXPECT_EQ(sim().locks,
              (std::vector<std::string>{"exclusive WALL.TXT", "released exclusive WALL.TXT"}));
}
