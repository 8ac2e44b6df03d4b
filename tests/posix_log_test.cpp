// The log reader on the real platform: a log in a file and the same log on a device give
// the same lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/log_lines.h"

using namespace doorkit;
using namespace vok;

namespace {

std::vector<std::string> searched(const char* name, const std::string& needle, bool all)
{
    const int handle = dos_open(name, dos_open_mode::read_binary);
    EXPECT_NE(handle, dos_no_handle) << name;
    std::vector<std::string> lines = log_read(handle, needle, all);
    dos_close(handle);
    return lines;
}

// A log on a terminal device, which cannot seek: its bytes come in reads of what the
// other side has written so far. The writer ends it once every byte is read.
std::vector<std::string> searched_on_a_device(const std::string& log, const std::string& needle,
                                              bool all)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    const int slave = open(device.c_str(), O_RDWR | O_NOCTTY);
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::thread writer([&] {
        for (size_t at = 0; at < log.size();) {
            const ssize_t n = write(master, log.data() + at, std::min<size_t>(65536, log.size() - at));
            if (n <= 0)
                return;
            at += static_cast<size_t>(n);
        }
        // A hang-up throws away what the other side has not read, and bytes written reach
        // what it can read a little later: the end waits until nothing was left for a while.
        for (int quiet = 0; quiet < 200;) {
            int waiting = 0;
            if (ioctl(slave, FIONREAD, &waiting) != 0)
                break;
            quiet = waiting > 0 ? 0 : quiet + 1;
            usleep(1000);
        }
        close(master);
    });
    const std::vector<std::string> lines = searched(device.c_str(), needle, all);
    writer.join();
    close(slave);
    return lines;
}

} // namespace

TEST(posix_log, a_log_on_a_device_is_searched_as_one_in_a_file)
{
    char directory[] = "/tmp/posix_log_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string log = log_across_windows();
    const std::string file = std::string(directory) + "/TEST.LOG";
    std::ofstream(file, std::ios::binary) << log;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every line" : "the candidates");
        const std::vector<std::string> expected = log_reference(log, "CHESS", all);
        EXPECT_EQ(searched(file.c_str(), "CHESS", all), expected);
        EXPECT_EQ(searched_on_a_device(log, "CHESS", all), expected);
    }
    std::filesystem::remove_all(directory);
}
