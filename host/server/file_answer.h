#pragma once
// A user's file served with its start-up length and modification time, with the
// conditional and range rules of RFC 9110.
#include <cstdint>

#include "core/served_file.h"
#include "server/answer.h"

namespace folvento::server {

// `answer` arrives with the headers every answer carries; this fills in the rest.
void answerServedFile(const RequestHead& request, const ServedFile& file, std::int64_t nowUnixSeconds,
                      Answer& answer);

}  // namespace folvento::server
