// Reading the clients' log lines: "YYYY-MM-DD HH:MM:SS.mmm [tid] LEVEL  text",
// the time in the machine's local zone, one clock for every process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lessonbench {

// Milliseconds since the epoch of the line's stamp; -1 when it has none.
int64_t LogStampMs(const std::string& line);
// The wall clock now, in the same milliseconds.
int64_t WallNowMs();

// The message id of a page turn that the teacher's sender thread sent
// ("CLoginLogic::_SendMsgThread[...]" with "goPage"); "" for other lines.
std::string SentPageTurnId(const std::string& line);
// The message id that a line "DealMsg( msgId = <id>)" reports handled.
std::string HandledMsgId(const std::string& line);
// The uid of "CLiveDlg::OnEIDUserJoined(<uid>)"; false for other lines.
bool JoinedUid(const std::string& line, uint32_t& uid);

// The value below which `p` (0..1) of the values lie (nearest rank);
// 0 for no values.
double Percentile(std::vector<double> values, double p);

}  // namespace lessonbench
