#pragma once
// The stale mark's cause, worded for a network source: there is no baud
// rate to blame, and what stands in the way (a name, a refusal, a lost
// connection) is known exactly. Portable.
#include <string>

#include "app/LineStats.h"
#include "components/NetPort/NetPort.h"

namespace netcause {

// What the title and the status line say for `cause` while the source is
// `source` and the component reports `problem`; a problem outranks the
// counts, since it says why they stand still.
std::string CauseText(linestats::Cause cause, netport::NetProblem problem, const netport::NetSource& source);

// A problem is plain evidence: no depth can come until it is gone, so the
// mark need not wait for the threshold's seconds.
inline bool Plain(netport::NetProblem problem) { return problem != netport::NetProblem::None; }

}  // namespace netcause
