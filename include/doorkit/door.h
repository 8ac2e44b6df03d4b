// The door kit: the one header a door includes. The session record, start-up and
// shutdown, the sysop log, output and colours, input, the poll, the status line, chat and the shell.
#pragma once

#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_chat.h"
#include "kit/supervisor/door_kernel.h"
#include "kit/supervisor/door_status.h"
