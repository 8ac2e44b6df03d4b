// What the caller's terminal is: start-up's part and shutdown's.
#pragma once

namespace doorkit {

// At start-up, once the line is open: the sysop's character set, the screen size (never 0),
// the telnet client's answers, and the detection when the sysop asked for it.
void terminal_start();
// Before the caller information file is written back: the sizes the kit found go back to
// the file's own.
void terminal_before_write_back();

} // namespace doorkit
