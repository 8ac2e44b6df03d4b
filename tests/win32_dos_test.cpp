// The Windows platform's files under wine: the shared text-mode table on real files, a
// Ctrl-Z look-ahead that must not move the read, write-back by ReplaceFileW, names blind to
// case, and what is no file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "tests/dos_directory.h"
#include "tests/dos_text_cases.h"

using namespace doorkit;

namespace fs = std::filesystem;

using win32_dir = dos_directory;

TEST_F(win32_dir, text_mode_reads_every_shared_case_as_the_simulated_platform_does)
{
    dos_text::check_cases(
        [](const std::string& name, const std::string& data) { put(name, data); });
}

TEST_F(win32_dir, a_look_for_the_closing_ctrl_z_leaves_the_read_where_it_was)
{
    // Each Ctrl-Z deep inside sends the reader ahead to see what follows it; a read at an
    // offset moves a Windows handle, so a look that did not set it back would skip text.
    std::string block, expected;
    for (int i = 0; i < 3000; ++i) {
        block += "line " + std::to_string(i) + "\r\n";
        expected += "line " + std::to_string(i) + "\n";
    }
    put("big.log", block + "\x1a" + block + "\x1a" + block + "\x1a\r\n");
    for (size_t piece : dos_text::pieces)
        EXPECT_EQ(dos_text::read_text("BIG.LOG", piece), expected + "\x1a" + expected + "\x1a" + expected)
            << piece;
}

TEST_F(win32_dir, a_replaced_file_gets_crlf_keeps_its_name_and_leaves_no_temporary)
{
    put("Door.Sys", "old\r\n");
    const int handle = dos_open(".\\DOOR.SYS", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(dos_write(handle, "COM1:\n2400\n", 11), 11u);
    EXPECT_EQ(get("Door.Sys"), "old\r\n"); // nothing changes before the close
    EXPECT_TRUE(dos_close(handle));
    EXPECT_EQ(get("Door.Sys"), "COM1:\r\n2400\r\n");
    EXPECT_EQ(listing(), "Door.Sys ");

    // A file that was not there is made by the move of the temporary; not where its
    // directory is missing.
    EXPECT_EQ(dos_open("missing\\CHAIN.TXT", dos_open_mode::replace_text), dos_no_handle);
    const int made = dos_open("CHAIN.TXT", dos_open_mode::replace_text);
    ASSERT_NE(made, dos_no_handle);
    dos_write(made, "x\n", 2);
    EXPECT_TRUE(dos_close(made));
    EXPECT_EQ(get("CHAIN.TXT"), "x\r\n");
    EXPECT_EQ(listing(), "CHAIN.TXT Door.Sys ");
}

TEST_F(win32_dir, a_replacement_given_up_leaves_the_old_file)
{
    put("sfdoors.dat", "the old file\r\n");
    const int handle = dos_open("SFDOORS.DAT", dos_open_mode::replace_text);
    ASSERT_NE(handle, dos_no_handle);
    dos_write(handle, "half\n", 5);
    dos_files_abandon();
    EXPECT_EQ(get("sfdoors.dat"), "the old file\r\n");
    EXPECT_EQ(listing(), "sfdoors.dat ");
}

TEST_F(win32_dir, writing_in_place_never_creates_or_truncates)
{
    EXPECT_EQ(dos_open("EXITINFO.BBS", dos_open_mode::write_binary), dos_no_handle);
    EXPECT_EQ(dos_open_failure(), dos_error::not_found);
    EXPECT_EQ(listing(), "");
    put("exitinfo.bbs", "abcdef");
    const int handle = dos_open("EXITINFO.BBS", dos_open_mode::write_binary);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_EQ(dos_write(handle, "XY\n", 3), 3u);
    EXPECT_TRUE(dos_close(handle));
    EXPECT_EQ(get("exitinfo.bbs"), "XY\ndef"); // binary: no CR added
}

TEST_F(win32_dir, a_directory_or_a_device_is_no_file)
{
    fs::create_directory("DOOR.SYS");
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::read_text), dos_no_handle);
    EXPECT_EQ(dos_open_failure(), dos_error::not_a_file);
    EXPECT_EQ(dos_open("door.sys", dos_open_mode::replace_text), dos_no_handle);
    EXPECT_EQ(dos_open("NUL", dos_open_mode::read_binary), dos_no_handle);
    EXPECT_EQ(dos_open_failure(), dos_error::not_a_file);
    EXPECT_EQ(listing(), "DOOR.SYS ");
}

// A device is refused at open, so what is open is a file on disk, whose reads never wait.
TEST_F(win32_dir, an_open_file_has_its_reads_at_hand)
{
    std::ofstream("LOG.TXT", std::ios::binary) << "x\r\n";
    const int handle = dos_open("log.txt", dos_open_mode::read_binary);
    ASSERT_NE(handle, dos_no_handle);
    EXPECT_TRUE(dos_reads_at_hand(handle));
    EXPECT_TRUE(dos_close(handle));
    EXPECT_FALSE(dos_reads_at_hand(handle));
}

TEST_F(win32_dir, a_pattern_finds_files_of_any_case_in_byte_order)
{
    put("dorinfo3.def", "x");
    put("DORINFO2.DEF", "x");
    put("DORINFO.TXT", "x");
    put("node/DorInfo7.Def", "x");
    fs::create_directories("DORINFO9.DEF"); // a directory is no file
    const auto found = [](const char* pattern) {
        std::vector<std::string> names;
        char name[32];
        for (bool more = dos_find_first(pattern, name, sizeof name); more;
             more = dos_find_next(name, sizeof name))
            names.push_back(name);
        return names;
    };
    EXPECT_EQ(found("DORINFO*.DEF"), (std::vector<std::string>{"DORINFO2.DEF", "dorinfo3.def"}));
    EXPECT_EQ(found(".\\dorinfo?.def"), (std::vector<std::string>{"DORINFO2.DEF", "dorinfo3.def"}));
    EXPECT_EQ(found("NODE\\DORINFO*.DEF"), std::vector<std::string>{"DorInfo7.Def"});
    EXPECT_TRUE(found("nowhere\\*.DEF").empty());
}

TEST_F(win32_dir, appended_lines_follow_one_another_and_a_failure_says_why)
{
    EXPECT_TRUE(dos_append_line("vok.log", "one"));
    EXPECT_TRUE(dos_append_line("VOK.LOG", "two"));
    EXPECT_EQ(get("vok.log"), "one\ntwo\n");
    EXPECT_FALSE(dos_append_line("missing\\vok.log", "three"));
    const std::string why = dos_failure_text();
    ASSERT_FALSE(why.empty());
    EXPECT_NE(why.back(), '.'); // the system's words end inside the sysop's sentence
}
