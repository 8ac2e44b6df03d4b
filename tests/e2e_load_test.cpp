// Fifty doors at once, as a busy board runs them: each in its own node directory with its
// own drop file and its own caller on a pty, all searching one large log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "tests/e2e_door.h"

using namespace e2e;

namespace {

constexpr int door_count = 50;
constexpr int filler_lines = 60000; // about 4 MB of log
constexpr int run_timeout_ms = 120000;

// Callers whose own uploads lie in the ignored area: only they see them.
bool has_private_entry(int caller) { return caller % 7 == 0; }

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

struct needle {
    int at; // the filler line it comes after
    std::string date, file_name, user;
    int owner; // the caller whose own entry it is in the ignored area, or 0
};

std::vector<needle> needles()
{
    std::vector<needle> list;
    for (int i = 0; i < 8; ++i)
        list.push_back({i * (filler_lines / 8) + 17,
                        "02/" + two(i + 1) + "/1994",
                        "NEEDLE" + std::to_string(i) + ".ZIP",
                        "FINDER " + std::to_string(i),
                        0});
    for (int caller = 1; caller <= door_count; ++caller)
        if (has_private_entry(caller))
            list.push_back({caller * 1000 + 3,
                            "03/" + two(caller % 28 + 1) + "/1994",
                            "NEEDLE" + std::to_string(caller) + ".ARJ",
                            "CALLER " + std::to_string(caller),
                            caller});
    std::sort(
        list.begin(), list.end(), [](const needle& a, const needle& b) { return a.at < b.at; });
    return list;
}

std::string big_log()
{
    const std::vector<needle> list = needles();
    std::string log;
    log.reserve(static_cast<size_t>(filler_lines) * 70);
    size_t next = 0;
    for (int i = 0; i < filler_lines; ++i) {
        log += "01/" + two(i % 28 + 1) + "/1993 D:\\FILES\\MISC\\FILE" + std::to_string(i) +
               ".ZIP - SOME USER " + std::to_string(i % 500) + "\r\n";
        // The text in the path alone is no match.
        if (i % 5000 == 9)
            log += "01/01/1993 D:\\NEEDLE\\MISC\\OTHER.ZIP - NOBODY\r\n";
        for (; next < list.size() && list[next].at == i; ++next) {
            const needle& n = list[next];
            const std::string area = n.owner != 0 ? "D:\\FILES\\PRIVATE\\" : "D:\\FILES\\TOOLS\\";
            log += n.date + " " + area + n.file_name + " - " + n.user + "\r\n";
        }
    }
    return log;
}

// What caller `caller` receives: the shared needles and their own private one.
std::string expected_session(int caller)
{
    std::string bytes = title_and_questions("D", "needle") + listing_head("01/01/1993");
    int matches = 0;
    for (const needle& n : needles())
        if (n.owner == 0 || n.owner == caller) {
            bytes += listing_row(n.date, n.file_name + " ", n.user);
            ++matches;
        }
    return bytes + listing_total(matches);
}

// One caller and the answers still to type.
struct caller_state {
    pty_pair pty;
    std::string received;
    size_t step = 0, from = 0;
    bool closed = false;
};

struct answer {
    const char* after;
    const char* keys;
};

constexpr answer script[] = {
    {"(\"U\" or \"D\"): ", "D"}, {"in the log file: ", "needle\r"}, {"continue...", " "}};

// Reads every line that has something and answers each door once it has asked; returns
// when every door has let go of its line, or at the deadline.
void play_all(std::vector<std::unique_ptr<caller_state>>& callers, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> fds;
        std::vector<caller_state*> open;
        for (auto& c : callers)
            if (!c->closed) {
                fds.push_back({c->pty.master, POLLIN, 0});
                open.push_back(c.get());
            }
        if (open.empty())
            return;
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            caller_state& c = *open[i];
            char bytes[8192];
            const ssize_t n = read(c.pty.master, bytes, sizeof bytes);
            if (n <= 0) {
                c.closed = true; // EIO: the door closed its side
                continue;
            }
            c.received.append(bytes, static_cast<size_t>(n));
            while (c.step < std::size(script)) {
                const size_t at = c.received.find(script[c.step].after, c.from);
                if (at == std::string::npos)
                    break;
                c.from = at + std::strlen(script[c.step].after);
                put(c.pty.master, script[c.step].keys);
                ++c.step;
            }
        }
    }
}

} // namespace

TEST(e2e_load, fifty_doors_search_one_large_log_at_once)
{
    node_dir shared; // the board's log, one file for every node
    const std::string log_path = shared.file("DOWNLOAD.LOG");
    shared.put("DOWNLOAD.LOG", big_log());

    std::vector<std::unique_ptr<node_dir>> nodes;
    std::vector<std::unique_ptr<caller_state>> callers;
    std::vector<std::map<std::string, entry_state>> expected;
    for (int i = 1; i <= door_count; ++i) {
        auto node = std::make_unique<node_dir>();
        node->put("vok_door.cfg", crlf({log_path, "UPLOAD.LOG"}));
        node->put("ignore.cfg", crlf({"D:\\FILES\\PRIVATE\\"}));
        node->put("CHAIN.TXT", crlf(chain_txt_lines("CALLER " + std::to_string(i), 60 * (20 + i))));
        auto after = node->snapshot();
        after["CHAIN.TXT"].bytes = chain_txt_written("CALLER " + std::to_string(i), 20 + i);
        expected.push_back(after);
        nodes.push_back(std::move(node));
        callers.push_back(std::make_unique<caller_state>());
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<door_process> doors;
    for (size_t i = 0; i < nodes.size(); ++i)
        doors.push_back(start_door(*nodes[i], {"DOOR_COM2=" + callers[i]->pty.slave}));
    play_all(callers, run_timeout_ms);
    std::vector<int> exit_codes;
    for (door_process& door : doors)
        exit_codes.push_back(door.wait());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::string codes;
    for (int code : exit_codes)
        codes += std::to_string(code) + " ";
    std::printf("%d doors, a log of %zu bytes: %.2f s from the first start to the last exit; exit "
                "codes: %s\n",
                door_count,
                big_log().size(),
                seconds,
                codes.c_str());
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE("caller " + std::to_string(i + 1));
        EXPECT_EQ(exit_codes[i], 0);
        EXPECT_TRUE(callers[i]->closed);
        EXPECT_EQ(callers[i]->received, expected_session(static_cast<int>(i) + 1));
        EXPECT_EQ(nodes[i]->snapshot(), expected[i]);
        EXPECT_EQ(doors[i].out(), "");
    }
}
