// The inspector's answers as one JSON document each; quillinfo(1) gives the schema.
// Every text of the board is a string of UTF-8, decoded from code page 437.
#pragma once

#include <string>

#include "quillinfo/inquiry.h"
#include "quillinfo/mailbase.h"

namespace qb {

std::string reportJson(const QuillinfoState& state, const Report& report);
std::string inquiryJson(const UserInquiry& inquiry);

} // namespace qb
