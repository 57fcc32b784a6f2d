// The program log. By default its lines go nowhere; a sink can be installed (tests, a future log
// window). Lines that begin with "!divert!" are also kept in a list of their own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarvel {

// Splits text at line breaks (CR LF, LF or CR) and logs each line.
void Write_Log(const std::string& text);

// Receives every logged line; an empty function removes the sink.
void Set_Log_Sink(std::function<void(const std::string& line)> sink);

// The diverted lines so far, without their prefix.
const std::vector<std::string>& Diverted_Log_Lines();

}  // namespace quarvel
