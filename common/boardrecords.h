// The board's own files, each with a codec of its own: stored messages, area
// definitions, MAIL.SYS and the user file.
#pragma once

#include "common/areadefinition.h"
#include "common/mailsys.h"
#include "common/messageheader.h"
#include "common/userfilerecord.h"
