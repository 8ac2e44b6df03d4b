// Runs a built "time left" door on a pty as a BBS does: DORINFO1.DEF in a node directory, a
// remote caller on COM1 at 38400, DOOR_COM1 the pty's slave side.
//   pty_check DOOR
#include <cstdio>
#include <string>

#include "pty_caller.h"

namespace {

int failed(const char* what, const pty_test::pty_caller& caller)
{
    std::fprintf(stderr, "%s; the caller saw: %s\n", what, caller.seen().c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pty_check DOOR\n");
        return 2;
    }
    pty_test::scratch_dir node;
    pty_test::write_file(node.path() + "/DORINFO1.DEF", pty_test::dorinfo("ANN", "LEE", 45));
    pty_test::pty_caller caller;
    if (!caller.ready() || !caller.start(argv[1], node.path()))
        return failed("the door could not be started on a pty", caller);
    if (!caller.wait_for("Hello, Ann Lee.\n\r"))
        return failed("no greeting", caller);
    if (!caller.wait_for("You have 45 minutes left today, at security level 100.\n\r"))
        return failed("no time left", caller);
    if (!caller.wait_for("Press any key to go back to the BBS..."))
        return failed("no prompt", caller);
    if (caller.seen().find("\x1b[") == std::string::npos)
        return failed("no colour for an ANSI caller", caller);
    caller.send("x");
    const int status = caller.wait_exit();
    if (status != 0) {
        std::fprintf(stderr, "the door ended with %d, not 0\n", status);
        return failed("wrong exit code", caller);
    }
    std::printf("the door greeted the caller on %s and ended with 0\n", caller.slave().c_str());
    return 0;
}
