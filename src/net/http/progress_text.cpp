/*
 * Turns byte counts and elapsed milliseconds into the download texts. Products go through 128-bit
 * integers, so multiplying a large byte count by 100 or 1000 cannot overflow.
 */
#include "net/http/progress_text.h"

#include <algorithm>
#include <cstdio>

namespace lf::net::http {

std::string Percentage(long long received, long long total) {
  const __int128 scaled = static_cast<__int128>(received) * 100;
  long long quotient = static_cast<long long>(scaled / total);
  const __int128 twice = (scaled % total) * 2;
  // Rounds halves to even. For 1 of 8, scaled is 100, the quotient 12 and twice the remainder 8,
  // which equals the total while 12 is even, so the result stays "12".
  if (twice > total || (twice == total && quotient % 2 == 1)) ++quotient;
  return std::to_string(quotient);
}

std::string RateText(long long received, long long elapsedMs) {
  // Hundredths of a kb per second, truncated. 2048 bytes in 1000 ms gives
  // 2048*100*1000/(1024*1000) = 200, printed "2.00". An elapsed time of zero or less counts as 1
  // ms.
  const __int128 hundredths = static_cast<__int128>(received) * 100 * 1000 / (1024 * std::max(1LL, elapsedMs));
  char text[64];
  std::snprintf(text, sizeof text, "%lld.%02lld kb/sec", static_cast<long long>(hundredths / 100),
                static_cast<long long>(hundredths % 100));
  return text;
}

std::string RemainingText(long long received, long long remaining, long long elapsedMs, long long total) {
  if (total <= 0 || received <= 0) return "";
  const long long seconds =
      static_cast<long long>(static_cast<__int128>(elapsedMs) * std::max(0LL, remaining) / received / 1000);
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace lf::net::http
