/*
 * Maps the pieces of a request onto calls on the movie and builds the reply body. The first piece
 * picks the operation. An unknown or empty keyword gives an empty answer that has not failed. Too
 * few pieces give a failed answer whose body ends in the error line.
 */
#include "net/httpserver/http_operations.h"

#include <exception>

namespace lf::net::httpserver {
namespace {

constexpr const char* kParametersVariable = "httpparams";

Answer Failed(std::string body, const std::string& keyword, size_t needed) {
  // The count leaves out the keyword itself: `needed` 3 reports "2 parameter(s)".
  return {std::move(body) + ReplyLine(keyword + " needs " + std::to_string(needed - 1) + " parameter(s)"), true, false};
}

}  // namespace

Answer RunOperation(const std::vector<std::string>& pieces, Movie& movie, const std::string& responseText) {
  const std::string& keyword = pieces.empty() ? std::string() : pieces[0];
  auto need = [&](size_t n) { return pieces.size() >= n; };
  if (keyword == "get") {
    if (!need(2)) return Failed("", keyword, 2);
    auto value = movie.Get(pieces[1]);
    return {value ? ReplyLine(*value) : std::string(), false, false};
  }
  if (keyword == "set") {
    // A short "set" still starts its failed body with "OK", as a complete one does.
    if (!need(3)) return Failed(ReplyLine("OK"), keyword, 3);
    try {
      movie.Set(pieces[1], pieces[2]);
    } catch (const std::exception&) {
      // A movie that refuses the variable still answered OK.
    }
    return {ReplyLine("OK"), false, false};
  }
  if (keyword == "gotoframe" || keyword == "gotolabel") {
    if (!need(2)) return Failed("", keyword, 2);
    if (keyword == "gotoframe") {
      movie.GotoFrame(pieces[1]);
    } else {
      movie.GotoLabel(pieces[1]);
    }
    return {ReplyLine("Gone!"), false, false};
  }
  if (keyword == "gotolabel_ret") {
    if (!need(3)) return Failed(ReplyLine(responseText), keyword, 3);
    try {
      movie.Set(kParametersVariable, pieces[2]);
      movie.GotoLabel(pieces[1]);
      movie.Play();
    } catch (const std::exception& e) {
      // A throw from any of the three steps fails at once with the response text and the message.
      // Steps already taken, such as the variable set, stay done.
      return {ReplyLine(responseText) + ReplyLine(e.what()), true, false};
    }
    // The empty body and `waits` leave the answer to whoever resumes the movie.
    return {std::string(), false, true};
  }
  return {};
}

}  // namespace lf::net::httpserver
