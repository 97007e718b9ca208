// The board's own files, each with a codec of its own: stored messages, area
// definitions, MAIL.SYS and the user file.
#pragma once

#include "records/areadefinition.h"
#include "records/mailsys.h"
#include "records/messageheader.h"
#include "records/userfilerecord.h"
