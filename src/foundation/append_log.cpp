/*
 * Opens the file in append mode for each line, closing it on return.
 */
#include "foundation/append_log.h"

#include <fstream>

namespace quarvel {

void Append_To_Log(const std::string& S) {
  std::ofstream log("log", std::ios::app | std::ios::binary);
  if (log) log << S << '\n';
}

}  // namespace quarvel
