#include "foundation/shorten_path.h"

#include <vector>

#include "foundation/text_measure.h"

namespace quarvel {

namespace {

std::vector<std::string> Split_Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// front parts, the ellipsis, back parts (kept in path order).
std::string Join(const std::vector<std::string>& parts, size_t front, size_t back) {
  std::string out;
  for (size_t i = 0; i < front; ++i) out += parts[i] + "/";
  out += ".../";
  for (size_t i = parts.size() - back; i < parts.size(); ++i) {
    out += parts[i];
    if (i + 1 < parts.size()) out += "/";
  }
  return out;
}

}  // namespace

std::string Shorten_Path(const std::string& FontName, int FontSize, const std::string& Path,
                         int MaxWidth) {
  auto fits = [&](const std::string& text) {
    return Text_Width(text, FontName, FontSize) <= MaxWidth;
  };
  if (fits(Path)) return Path;
  const std::vector<std::string> parts = Split_Parts(Path);
  if (parts.size() < 2) return Path;
  size_t front = 0;
  size_t back = 1;
  std::string best = Join(parts, front, back);
  bool from_front = true;
  // Stop before front and back meet: then nothing would be left out and the whole path, which
  // did not fit, would come back.
  while (front + back + 1 < parts.size()) {
    const std::string candidate =
        from_front ? Join(parts, front + 1, back) : Join(parts, front, back + 1);
    if (!fits(candidate)) break;
    best = candidate;
    (from_front ? front : back) += 1;
    from_front = !from_front;
  }
  return best;
}

}  // namespace quarvel
