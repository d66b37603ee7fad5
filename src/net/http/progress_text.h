#pragma once
// The texts that the download commands report to the movie.
#include <string>

namespace lf::net::http {

// `received` of `total` as a whole percentage, halves rounded to even ("12" for 1 of 8).
// `total` must be positive.
std::string Percentage(long long received, long long total);

// The average rate since the first data: "N.NN kb/sec", one kb being 1024 bytes, cut (not
// rounded) after two decimals.
std::string RateText(long long received, long long elapsedMs);

// The time still needed at the average rate so far, as "H:MM:SS"; empty when `total` is 0 or
// nothing has arrived yet.
std::string RemainingText(long long received, long long remaining, long long elapsedMs, long long total);

}  // namespace lf::net::http
