// The log reader on the real platform: a log that can be mapped, and logs that cannot, give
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

// A log on a terminal device, which no system maps: its bytes come in reads of what the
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
        int waiting = 1;
        while (ioctl(slave, FIONREAD, &waiting) == 0 && waiting > 0)
            usleep(1000);
        close(master);
    });
    const std::vector<std::string> lines = searched(device.c_str(), needle, all);
    writer.join();
    close(slave);
    return lines;
}

} // namespace

TEST(posix_log, a_log_that_cannot_be_mapped_is_searched_as_one_that_can)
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
