// The command-line options and how they change start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "kit/formats/formats.h"
#include "kit/io/door_input.h"
#include "kit/session/door_session.h"
#include "tests/board.h"

namespace {

// The command line lives outside the run, which may end inside the kit and skip the
// destructors of what the body holds.
std::vector<std::string> words;
// The argv handed to the kit. Its pointers lead into the strings of `words`, so they hold only
// until `words` is changed again.
std::vector<char*> word_pointers;

// Runs door_parse_options on `arguments` (after the program's name), then start-up.
scenario_result parse_and_start(std::map<std::string, std::string> files,
                                const std::vector<std::string>& arguments,
                                std::vector<sim_event> events = {},
                                const std::string& program = "/bbs/doors/mydoor")
{
    words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers of the run before lead into strings just replaced, so the list is built anew,
    // and only after the last insert: a vector that grows moves its strings, and short ones take
    // their characters with them.
    word_pointers.clear();
    for (std::string& word : words)
        word_pointers.push_back(word.data());
    // argv ends with a null pointer, which the count passed to door_parse_options leaves out.
    word_pointers.push_back(nullptr);
    // The body captures nothing, so it reads the command line from the two globals. Options are
    // parsed before door_start, which acts on what they set.
    scenario scene = door_scenario(std::move(files), [] {
        door_parse_options(static_cast<int>(words.size()), word_pointers.data());
        door_start();
    });
    scene.events = std::move(events);
    return run_scenario(scene);
}

// Takes a complete DORINFO file and replaces two of its lines: index 6, the caller's first name,
// and index 11, the minutes left. The names are written in capitals and the kit shows them as
// Home, so tests compare with that form.
std::string dorinfo_for(const std::string& first_name, int minutes = 60)
{
    std::vector<std::string> lines = dorinfo_lines();
    lines[6] = first_name;
    lines[11] = std::to_string(minutes);
    return crlf(lines);
}

// The short DOOR.SYS: name, COM port, speed, minutes, graphics.
std::string short_door_sys_bytes(const std::string& name)
{
    return crlf({name, "2", "2400", "45", "GR"});
}

// The program's name here is the last part of parse_and_start's default path. Tests put a case's
// own message before this text and compare the two as one, so nothing may stand between the reason
// and the usage.
const std::string usage_head = "Usage: mydoor [options] [N | PATH]\n";

} // namespace

TEST(options, d_names_the_drop_file_or_the_directory_searched_as_start_up_searches)
{
    struct path_case {
        const char* name;
        std::vector<std::string> arguments;
        const char* first_name; // the caller read; nullptr: start-up found none
        // Names that must be among the files opened, spelled as the kit asked for them. Others may
        // be opened as well, and an empty list checks nothing.
        std::vector<std::string> opened;
    };
    // Hosts keep their nodes' directories deep down today.
    const std::string long_directory = std::string(200, 'd') + "\\NODE1";
    // Each file holds another caller, so the name in the session tells which one was read. NODE3
    // holds three drop files: a search of the directory must settle on DORINFO1.DEF, while a path
    // to one of the others must read that one.
    const std::map<std::string, std::string> files = {
        {"DORINFO1.DEF", dorinfo_for("HOME")},
        {"NODE3\\DORINFO1.DEF", dorinfo_for("NODEDIR")},
        {"NODE3\\DOOR.SYS", short_door_sys_bytes("DOORSYS CALLER")},
        {"NODE3\\DORINFO7.DEF", dorinfo_for("SEVEN")},
        {long_directory + "\\DOOR.SYS", short_door_sys_bytes("DEEP CALLER")},
    };
    const path_case cases[] = {
        {"no arguments", {}, "Home", {}},
        {"a directory", {"-d", "NODE3"}, "Nodedir", {"NODE3\\DORINFO1.DEF"}},
        {"a directory ending in its separator",
         {"-d", "NODE3\\"},
         "Nodedir",
         {"NODE3\\DORINFO1.DEF"}},
        {"a file, read alone", {"-d", "NODE3\\door.sys"}, "Doorsys", {"NODE3\\door.sys"}},
        {"a DORINFO file names the node",
         {"-d", "node3\\DORINFO7.DEF"},
         "Seven",
         {"node3\\DORINFO7.DEF"}},
        {"a directory without a drop file", {"-d", "EMPTY"}, nullptr, {}},
        {"a directory alone", {"NODE3"}, "Nodedir", {"NODE3\\DORINFO1.DEF"}},
        {"a long directory", {"-d", long_directory}, "Deep", {long_directory + "\\door.sys"}},
        {"a long drop file",
         {long_directory + "\\DOOR.SYS"},
         "Deep",
         {long_directory + "\\DOOR.SYS"}},
        {"a file alone", {"NODE3\\door.sys"}, "Doorsys", {"NODE3\\door.sys"}},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scenario_result r = parse_and_start(files, c.arguments);
        if (c.first_name == nullptr) {
            // A start-up that finds no caller ends the run inside the kit with exit code 0.
            // sim_returned, expected below, means that the body ran to its end.
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.sysop_text,
                      "Critical Error [DoorKit]: Door caller information file missing.\n\n"
                      "DoorKit: no caller information file (DORINFO1.DEF or a lone "
                      "DORINFO*.DEF, chain.txt, sfdoors.dat, door.sys, callinfo.bbs, door32.sys, "
                      "in any case) is in EMPTY.\n");
            continue;
        }
        EXPECT_EQ(r.exit_code, sim_returned);
        // Only the start of the name is compared, because the last name comes from the rest of the
        // drop file.
        EXPECT_EQ(std::string(door_session.user_name).substr(0, std::string(c.first_name).size()),
                  c.first_name);
        for (const std::string& name : c.opened)
            EXPECT_NE(std::find(r.files_opened.begin(), r.files_opened.end(), name),
                      r.files_opened.end())
                << testing::PrintToString(r.files_opened);
    }
}

TEST(options, n_looks_for_that_nodes_dorinfo_first_at_any_node_a_host_numbers)
{
    // The four files lie in one directory, so only the node given can decide between them, and
    // CHAIN.TXT must not be taken before the node's own DORINFO.
    const std::map<std::string, std::string> files = {{"DORINFO1.DEF", dorinfo_for("ONE")},
                                                      {"DORINFO2.DEF", dorinfo_for("TWO")},
                                                      {"DORINFO12.DEF", dorinfo_for("TWELVE")},
                                                      {"CHAIN.TXT", "x"}};
    for (const auto& [node, name] : std::vector<std::pair<std::string, std::string>>{
             {"2", "Two"}, {"12", "Twelve"}, {"1", "One"}}) {
        // Hosts that pass the node alone (Envy, %N) mean the same as -n.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"-n", node}, std::vector<std::string>{node}}) {
            SCOPED_TRACE(testing::PrintToString(arguments));
            const scenario_result r = parse_and_start(files, arguments);
            EXPECT_EQ(r.exit_code, sim_returned);
            EXPECT_EQ(std::string(door_session.user_name).substr(0, name.size()), name);
            // front() is the first file opened at all: node 12 goes straight to DORINFO12.DEF,
            // without trying DORINFO1.DEF before it.
            EXPECT_EQ(r.files_opened.front(), ".\\DORINFO" + node + ".DEF");
            // The node also reaches the session, where the door can read it.
            EXPECT_EQ(std::to_string(door_session.node), node);
        }
    }
}

TEST(options, L_is_a_local_hour_in_ansi_for_the_name_the_sysop_types)
{
    // The keys share one time and count on being delivered in the order of the list. The runs with
    // -s below use the same list again.
    std::vector<sim_event> typed;
    for (char c : std::string("sue storm\r"))
        typed.push_back(sysop_presses(10, door_key::of(c)));
    // A drop file with the caller HOME is there to be found, so the name Sue Storm shows that -L
    // asks the sysop instead of reading it.
    const scenario_result r =
        parse_and_start({{"DORINFO1.DEF", dorinfo_for("HOME")}}, {"-L"}, typed);
    EXPECT_EQ(r.exit_code, sim_returned);
    EXPECT_STREQ(door_session.user_name, "Sue Storm");
    // A speed of 0 marks a local session, which is why no line call and no line output may follow.
    EXPECT_EQ(door_session.baud_rate, 0u);
    EXPECT_EQ(door_session.time_left, 60);
    EXPECT_EQ(door_session.status_minutes, 60);
    EXPECT_EQ(door_session.ansi, 1);
    EXPECT_EQ(door_session.security_level, 255); // the sysop's own test passes a members' check
    EXPECT_TRUE(r.files_opened.empty());         // no drop file, not even EXITINFO.BBS
    EXPECT_TRUE(r.line_calls.empty());
    EXPECT_EQ(r.line_output, "");

    // Nothing is written back at the end.
    scenario ended = door_scenario({}, [] {
        // These arrays have no destructors, so they can live in the body even though door_shutdown
        // ends the run from inside it.
        char name[] = "door", local[] = "-L";
        char* argv[] = {name, local, nullptr};
        door_parse_options(2, argv);
        door_start();
        // Ends the run itself, hence the exit code 0 below and not sim_returned.
        door_shutdown(0, 0);
    });
    // door_start asks for a name, so the run needs one typed and closed with Enter before it can
    // reach the shutdown.
    for (char c : std::string("x\r"))
        ended.events.push_back(sysop_presses(10, door_key::of(c)));
    const scenario_result e = run_scenario(ended);
    EXPECT_EQ(e.exit_code, 0);
    EXPECT_TRUE(e.files_written.empty());

    // -s gives the local caller another level, before or after -L; 0 is one.
    for (const auto& [arguments, level] :
         {std::pair{std::vector<std::string>{"-L", "-s", "20"}, 20},
          std::pair{std::vector<std::string>{"-s", "0", "-L"}, 0}}) {
        // The result is not needed: door_session is global and keeps the level after the run. Each
        // level here replaces the 255 that -L gives by itself.
        parse_and_start({}, arguments, typed);
        EXPECT_EQ(door_session.security_level, level);
    }
}

TEST(options, help_and_options_nobody_knows_show_the_usage_and_end_with_nothing_written)
{
    struct refused_case {
        std::vector<std::string> arguments;
        std::string said; // before the usage text
    };
    // The numbers lie just outside their ranges: 0 and 256 for a node, 65536 and -1 for a level.
    // The -1 is taken as the value of -s although it starts with a dash, and 2x is refused because
    // the whole word has to be a number. A path too long is reported as PATH and not repeated.
    // Since -s may stand before -L, -s 10 can be refused only once the whole command line has been
    // read.
    const refused_case cases[] = {
        {{"-h"}, ""},
        {{"--help"}, ""},
        {{"-x"}, "DoorKit: unknown option -x.\n"},
        {{"-d", "NODE3", "extra"}, "DoorKit: extra: the drop file is named already.\n"},
        {{"2", "3"}, "DoorKit: 3: the node is named already.\n"},
        {{"0"}, "DoorKit: node 0: the node is a number from 1 to 255.\n"},
        {{"-d"}, "DoorKit: -d needs a value.\n"},
        {{"-n", "0"}, "DoorKit: -n 0: the node is a number from 1 to 255.\n"},
        {{"-n", "256"}, "DoorKit: -n 256: the node is a number from 1 to 255.\n"},
        {{"-n", "2x"}, "DoorKit: -n 2x: the node is a number from 1 to 255.\n"},
        {{"-d", std::string(4096, 'p')},
         "DoorKit: -d PATH: the path is longer than the system takes.\n"},
        {{"-d", std::string(4096, 'p') + "\\DOOR.SYS"},
         "DoorKit: -d PATH: the path is longer than the system takes.\n"},
        {{"-d", "NODE3\\notes.txt"},
         "DoorKit: -d NODE3\\notes.txt: not a drop file the kit reads.\n"},
        {{"-L", "-s", "65536"},
         "DoorKit: -s 65536: the security level is a number from 0 to 65535.\n"},
        {{"-L", "-s", ""}, "DoorKit: -s : the security level is a number from 0 to 65535.\n"},
        {{"-L", "-s", "-1"}, "DoorKit: -s -1: the security level is a number from 0 to 65535.\n"},
        {{"-s", "10"}, "DoorKit: -s N is for a local session: -L.\n"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // DOOR.SYS gives start-up something to find, so a wrong option that slipped through could
        // lead to a session instead of the usage and exit code 0.
        const scenario_result r = parse_and_start(
            {{"DOOR.SYS", short_door_sys_bytes("X")}, {"NODE3\\notes.txt", "hello"}}, c.arguments);
        EXPECT_EQ(r.exit_code, 0);
        // Only the beginning is compared: the reason, if there is one, and the first line of the
        // usage. Two of the lines after it are looked for separately.
        EXPECT_EQ(r.sysop_text.substr(0, c.said.size() + usage_head.size()), c.said + usage_head);
        EXPECT_NE(
            r.sysop_text.find("  -d PATH        the drop file, or the directory that holds it\n"),
            std::string::npos);
        EXPECT_NE(r.sysop_text.find("  -h, --help     this text\n"), std::string::npos);
        EXPECT_TRUE(r.files_written.empty());
        EXPECT_EQ(r.line_output, "");
        EXPECT_TRUE(r.line_calls.empty());
        // Longer command lines are left out because an earlier word may have been accepted before
        // the refusal, as NODE3 is in -d NODE3 extra.
        if (c.arguments.size() < 3) {
            EXPECT_STREQ(door_session.info_path, ""); // a refused path is not cut into place
        }
    }
}

TEST(options, the_usage_names_the_program_without_its_directory_in_either_slash)
{
    // The name starts after the last separator of either kind, so C:/BBS\doors/mydoor gives mydoor
    // just as the bare name does.
    for (const char* program :
         {"mydoor", "/bbs/doors/mydoor", "C:\\BBS\\DOORS\\mydoor", "C:/BBS\\doors/mydoor"}) {
        SCOPED_TRACE(program);
        const scenario_result r = parse_and_start({}, {"-h"}, {}, program);
        EXPECT_EQ(r.sysop_text.substr(0, usage_head.size()), usage_head);
    }
}

TEST(options, a_door_takes_its_own_options_beside_the_kits)
{
    // Static, so that the hook can reach it without a capture and it outlasts a run that -z ends
    // inside the kit.
    static std::vector<std::string> taken;
    taken.clear();
    scenario scene = door_scenario({{"DORINFO1.DEF", dorinfo_for("HOME")}}, [] {
        // The hook answers with the number of words it took: 2 for an option and its value, 1 for
        // an option alone, 0 for one it does not know. `next` is null when the option is the last
        // word, so it is tested before it is joined to the text.
        door_on_option = [](const char* option, const char* next) {
            if (std::string(option) == "--level" && next != nullptr) {
                taken.push_back(std::string(option) + "=" + next);
                return 2;
            }
            if (std::string(option) == "-q") {
                taken.push_back(option);
                return 1;
            }
            return 0;
        };
        // Shown within the kit's usage as it stands, so it brings its own indent and line end.
        door_options_usage = "  --level N      the game's level\n";
        // --level takes the 5 with it, -q stands alone, the kit takes -n 1 itself, and -z, which
        // neither knows, ends the run. It stands last so that the others have been handled by
        // then.
        char* argv[] = {const_cast<char*>("game"),
                        const_cast<char*>("--level"),
                        const_cast<char*>("5"),
                        const_cast<char*>("-q"),
                        const_cast<char*>("-n"),
                        const_cast<char*>("1"),
                        const_cast<char*>("-z"),
                        nullptr};
        door_parse_options(7, argv);
    });
    const scenario_result r = run_scenario(scene);
    EXPECT_EQ(taken, (std::vector<std::string>{"--level=5", "-q"}));
    EXPECT_EQ(r.exit_code, 0); // -z: nobody knows it
    EXPECT_EQ(r.sysop_text.find("DoorKit: unknown option -z.\nUsage: game [options] [N | PATH]\n"),
              0u);
    EXPECT_NE(r.sysop_text.find("  --level N      the game's level\n"), std::string::npos);
}

// A door that knows its option but not the value given says so in the kit's words or its own,
// never "unknown option"; the older hook form keeps its meaning.
TEST(options, a_doors_refusal_says_its_reason)
{
    struct refusal_case {
        std::vector<std::string> arguments;
        std::string said; // before the usage text
    };
    // -p with nothing after it and -w both lack a value. The door words the first itself through
    // needs(), while for -w the kit finds that the value claimed is not there.
    const refusal_case cases[] = {
        {{"-p"}, "DoorKit: -p needs a file name.\n"},
        {{"-p", "/nowhere/votes.dat"},
         "vote: /nowhere/votes.dat is not a directory I can write in.\n"},
        {{"-p", "-q"}, "vote: -q is an option, not a file name.\n"},
        {{"-w"}, "DoorKit: -w needs a value.\n"},
        {{"-x"}, "DoorKit: unknown option -x.\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Builds the command line by hand, because the body has to set door_on_option before it
        // parses and parse_and_start has no place for that.
        words = {"mydoor"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        word_pointers.clear();
        for (std::string& word : words)
            word_pointers.push_back(word.data());
        word_pointers.push_back(nullptr);
        scenario scene = door_scenario({{"DORINFO1.DEF", dorinfo_for("HOME")}}, [] {
            door_on_option = [](const char* option, const char* next) {
                const std::string name = option;
                if (name == "-w")
                    return door_option_result::with_value; // taken with a value that is not there
                if (name != "-p")
                    return door_option_result::unknown;
                // The door gives only what is missing; the kit puts the option before it and the
                // full stop after it.
                if (next == nullptr)
                    return door_option_result::needs("a file name");
                // This reason has no line end and the one below has one, yet each must come out
                // with exactly one before the usage.
                if (next[0] == '-')
                    return door_option_result::refused("vote: -q is an option, not a file name.");
                return door_option_result::refused(
                    "vote: /nowhere/votes.dat is not a directory I can write in.\n");
            };
            door_parse_options(static_cast<int>(words.size()), word_pointers.data());
            door_start();
        });
        const scenario_result r = run_scenario(scene);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.sysop_text.find(c.said + usage_head), 0u) << r.sysop_text;
        // The refusal comes while the options are parsed, before any search for a drop file.
        EXPECT_TRUE(r.files_opened.empty());
    }

    // A hook of the older form still takes what it says it took; nullptr unsets either form.
    static int calls = 0;
    calls = 0;
    // Only the hook set last may be asked. If the first were still in place, -v would be unknown
    // and the run would end with 0 instead of returning.
    scenario older = door_scenario({{"DORINFO1.DEF", dorinfo_for("HOME")}}, [] {
        door_on_option = [](const char*, const char*) { return door_option_result::unknown; };
        door_on_option = nullptr;
        door_on_option = [](const char* option, const char*) {
            ++calls;
            return std::string(option) == "-v" ? 1 : 0;
        };
        char name[] = "door", verbose[] = "-v";
        char* arguments[] = {name, verbose, nullptr};
        door_parse_options(2, arguments);
        door_start();
    });
    const scenario_result r = run_scenario(older);
    EXPECT_EQ(r.exit_code, sim_returned) << r.sysop_text;
    EXPECT_EQ(calls, 1);
}

TEST(options, l_names_the_sysop_log_and_version_says_the_kits)
{
    const scenario_result logged =
        parse_and_start({{"DORINFO1.DEF", dorinfo_for("HOME")}}, {"-l", "LOGS\\NODES.LOG"});
    // The result holds the files as the run left them. The log has to be found before its text is
    // read, so a missing one stops the test here.
    const auto log = logged.files.find("LOGS\\NODES.LOG");
    ASSERT_NE(log, logged.files.end());
    EXPECT_NE(log->second.data.find(
                  " node 1: session start: caller Home Smith, drop file .\\DORINFO1.DEF"),
              std::string::npos)
        << log->second.data;

    const scenario_result version =
        parse_and_start({{"DORINFO1.DEF", dorinfo_for("HOME")}}, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(version.sysop_text.starts_with("mydoor, built on DoorKit ")) << version.sysop_text;
    // A single line end means the version stands alone, without the usage after it.
    EXPECT_EQ(std::count(version.sysop_text.begin(), version.sysop_text.end(), '\n'), 1);
    EXPECT_TRUE(version.files_opened.empty());

    // A letter-less row is never taken for a lone dash, and a log name too long is refused.
    const scenario_result dash = parse_and_start({{"DORINFO1.DEF", dorinfo_for("HOME")}}, {"-"});
    EXPECT_EQ(dash.sysop_text.find("DoorKit: unknown option -.\n" + usage_head), 0u)
        << dash.sysop_text;
    // 256 characters is one more than the limit. The message says FILE in place of the name, as it
    // says PATH for -d.
    const scenario_result long_log =
        parse_and_start({{"DORINFO1.DEF", dorinfo_for("HOME")}}, {"-l", std::string(256, 'l')});
    EXPECT_EQ(long_log.sysop_text.find(
                  "DoorKit: -l FILE: the path is longer than 255 characters.\n" + usage_head),
              0u)
        << long_log.sysop_text;
    EXPECT_TRUE(long_log.files_opened.empty());
}
