#pragma once

#include "core/result.h"

namespace tq {

// The store refused a write for want of room on its disk: nothing of it was stored.
inline constexpr int kDiskFullStatus = 507;
Error diskFullError();
// The error of a write the store answered with another status than 200: nothing of it was
// stored. An access refusal and a full disk have texts of their own.
Error refusedWrite(int status);

} // namespace tq
