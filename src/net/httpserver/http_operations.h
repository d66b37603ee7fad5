#pragma once
// What a request to the embedded HTTP server does: its first parameter names the operation
// (get, set, gotoframe, gotolabel, gotolabel_ret; case-sensitive), the next ones its arguments.
#include <optional>
#include <string>
#include <vector>

namespace lf::net::httpserver {

// The movie as a request reaches it.
class Movie {
 public:
  virtual ~Movie() = default;
  // nullopt when the movie cannot supply the variable.
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  // The frame as the request wrote it (the movie converts it leniently).
  virtual void GotoFrame(const std::string& frame) = 0;
  // Sends the main timeline to the label.
  virtual void GotoLabel(const std::string& label) = 0;
  virtual void Play() = 0;
};

struct Answer {
  std::string body;     // the reply lines, each ending in CR LF
  bool failed = false;  // too few parameters: answered with status 500, the body ending in the error
  bool waits = false;   // gotolabel_ret: the body is the response text once the movie resumes
};

// Runs the operation. `responseText` is what a failing gotolabel_ret answers at once.
Answer RunOperation(const std::vector<std::string>& pieces, Movie& movie, const std::string& responseText);

// `text` and CR LF.
inline std::string ReplyLine(const std::string& text) { return text + "\r\n"; }

}  // namespace lf::net::httpserver
