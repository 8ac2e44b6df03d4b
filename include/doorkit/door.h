// The door kit: the one header a door includes. The session record, start-up and
// shutdown, output and colours, the cursor and screens from files, input, answers and
// fields, the poll, the status line, chat and the shell, the hooks and the command line.
#pragma once

#include "kit/io/door_fields.h"
#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/io/door_screen.h"
#include "kit/session/door_hooks.h"
#include "kit/session/door_options.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_chat.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
