#pragma once
// Console runs of the families that put views over the movie: the output lines apart from
// window events, and the views the last window event listed, each summed up by the caller.
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "console.h"
#include "json.h"

namespace lf::testing {

struct ViewsRun {
  std::vector<std::string> lines;  // every line but the window events
  std::vector<std::string> views;  // the last listed views, summed up
};

// "left,top widthxheight" of a listed view.
inline std::string ViewBox(const QJsonObject& v) {
  return std::to_string(v["left"].toInt()) + "," + std::to_string(v["top"].toInt()) + " " +
         std::to_string(v["width"].toInt()) + "x" + std::to_string(v["height"].toInt());
}

// " key=value" for each of a listed view's details. The details are the headless model's account of
// what a view shows (an address, a state, a class); a projector's views show it instead, so player
// mode compares the views without them.
inline std::string ViewDetails(const QJsonObject& v) {
  if (PlayerMode()) return "";
  std::string out;
  const QJsonObject details = v["details"].toObject();
  for (auto it = details.begin(); it != details.end(); ++it)
    out += " " + it.key().toStdString() + "=" + it.value().toString().toStdString();
  return out;
}

// A case's expected views as this mode sees them: in player mode without their details.
inline std::vector<std::string> ViewsHere(std::vector<std::string> views) {
  if (!PlayerMode()) return views;
  static const std::regex details(R"( [a-z]+=.*$)");
  for (std::string& view : views) view = std::regex_replace(view, details, "");
  return views;
}

inline ViewsRun SplitViews(const ConsoleRun& run, const std::function<std::string(const QJsonObject&)>& summary) {
  ViewsRun out;
  for (const std::string& line : run.lines) {
    if (line.empty()) continue;
    if (line.rfind(R"({"event":"window")", 0) != 0) {
      out.lines.push_back(line);
      continue;
    }
    const QJsonObject event = JsonObject(line);
    if (!event.contains("views")) continue;
    out.views.clear();
    for (const auto& view : event["views"].toArray()) out.views.push_back(summary(view.toObject()));
  }
  return out;
}

// Runs the console, which must end with exit code 0, and splits what it wrote.
inline ViewsRun RunViews(const std::vector<std::string>& input,
                         const std::function<std::string(const QJsonObject&)>& summary) {
  const ConsoleRun run = RunConsole(input);
  EXPECT_EQ(run.exitCode, 0);
  return SplitViews(run, summary);
}

}  // namespace lf::testing
