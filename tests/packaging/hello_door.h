// A small door that a door author builds outside the kit's tree against the installed kit.
#pragma once

// Greets the caller by name in colour and ends the session with exit code 7.
[[noreturn]] void hello_door();
