// Drop files as today's hosts write them, and the CHAIN.TXT of the sysop log's tests, a string
// a line and no line ends: the same files for the tests on the simulated platform and for
// those of the built door.
#pragma once
#include <string>
#include <vector>

// Lines as a BBS writes them: each ended by CR LF.
inline std::string crlf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// ENiGMA's DOOR.SYS: 52 lines, 57600 on lines 2 and 5.
inline std::vector<std::string> enigma_door_sys()
{
    return {"COM1:",
            "57600",
            "8",
            "2",
            "57600",
            "Y",
            "Y",
            "Y",
            "Y",
            "John Smith",
            "Leeds",
            "123-456-7890",
            "123-456-7890",
            "NOPE",
            "30",
            "12",
            "01/31/24",
            "15360",
            "256",
            "GR",
            "24",
            "N",
            "1,2,3,4,5,6,7",
            "1",
            "01/01/99",
            "3",
            "Z",
            "0",
            "0",
            "0",
            "999999",
            "01/01/70",
            "X:\\MAIN\\",
            "X:\\GEN\\",
            "sysop",
            "john",
            "00:05",
            "Y",
            "Y",
            "Y",
            "7",
            "256",
            "07/07/90",
            "10:00",
            "09:00",
            "9999",
            "0",
            "0",
            "0",
            "None",
            "0",
            "0"};
}

// ENiGMA's DOOR32.SYS: a telnet line with handle -1, for no socket is passed.
inline std::vector<std::string> enigma_door32_sys()
{
    return {"2", "-1", "115200", "VOK BBS", "3", "John Smith", "john", "30", "546", "1", "2"};
}

// CHAIN.TXT for `name` on COM2 at 2400 with `seconds` left, ANSI, password SECRET; what the
// kit writes back for it is `chain_txt_written` (tests/e2e_door.h).
inline std::vector<std::string> chain_txt_lines(const std::string& name = "JOHN SMITH",
                                                int seconds = 2700,
                                                const std::string& speed = "2400",
                                                const std::string& com = "2")
{
    return {"17",
            "JOHNNY",
            name,
            "KA1XYZ",
            "25",
            "M",
            "1200",
            "01/02/93",
            "80",
            "24",
            "100",
            "0",
            "0",
            "1",
            "1",
            "    " + std::to_string(seconds) + ".00",
            "C:\\BBS\\GFILES\\",
            "C:\\BBS\\DATA\\",
            "SYSOP.LOG",
            speed,
            com,
            "VOK BBS",
            "SECRET",
            "0",
            "0",
            "0",
            "0",
            "0",
            "8N1",
            "0  "};
}

// Envy's four drop files for John Smith on `node`, each a line list; it writes them all, in
// lower case, into <temp path>/<node>/. DORINFO1.DEF is numbered 1 whatever the node.
inline std::vector<std::string> envy_dorinfo1_def()
{
    return {"ENVY BBS",
            "SYSOP",
            "SYSOP",
            "COM1",
            "115200 BAUD,N,8,1",
            "0",
            "JOHN",
            "SMITH",
            "LEEDS",
            "1",
            "30",
            "45",
            "-1"};
}

// Comm type 0 though the caller is on the door's pty; line 2 the BBS's own socket.
inline std::vector<std::string> envy_door32_sys(int node)
{
    return {"0",
            "9",
            "38400",
            "Envy 1.0",
            "3",
            "John Smith",
            "johnny",
            "30",
            "45",
            "1",
            std::to_string(node)};
}

inline std::vector<std::string> envy_door_sys(int node)
{
    std::vector<std::string> lines = enigma_door_sys();
    lines[1] = lines[4] = "38400";
    lines[3] = std::to_string(node);
    lines[18] = "45";
    return lines;
}

inline std::vector<std::string> envy_chain_txt()
{
    return chain_txt_lines("JOHN SMITH", 2700, "38400", "1");
}
