/*
 * Builds the page that hosts Ruffle in the embedded browser and the JavaScript the C++ side runs
 * in it. BuildHostPage fills the runtime path into the page template. The page's script wraps
 * console.log, info, warn and error so Ruffle's output leaves as marked JSON messages. It keeps
 * each log-adapter line back for one microtask so the trace observer can claim it as a trace; any
 * line left unclaimed goes out as a warning. It sets Ruffle's configuration and exposes `lf`,
 * whose calls go through the lf_* callbacks on the player element and answer JSON. BuildLoadScript
 * builds the `lf.load(...)` call, with every string escaped by JsString.
 */
#include "player/host_page.h"

#include <cstdio>

namespace lf::player {

namespace {

// The page. `lf` is the API the C++ side calls with runJavaScript; every call
// answers a JSON text so that values cross with their types intact.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Lumenforge</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:transparent}
#stage{width:100%;height:100%}ruffle-player{width:100%;height:100%;display:block}</style></head>
<body><div id="stage"></div>
<script>
"use strict";
(function () {
  const MARK = "\u0001LF";
  const emit = (...m) => console.log(MARK + JSON.stringify(m));
  // Ruffle reports trace() output and its own log through console.*, each line formatted as
  // "%cLEVEL%c origin%c message": forward them. The message is everything after the third
  // "%c", whatever it holds ("%c" and line breaks included). The movie's log adapter writes
  // both traces and AVM warnings (an uncaught exception, ...) as its INFO lines; the trace
  // observer, called with each trace right after its line, tells them apart: an adapter line
  // the observer does not confirm is a warning. Until the observer is in place every INFO line
  // of the adapter counts as a trace.
  let observingTraces = false;
  let adapterLine = null;  // the adapter's last line, until the observer confirms it or not
  const warning = (text) => text.startsWith("Warning: ") ? text : "Warning: " + text;
  const settleAdapterLine = () => {
    if (adapterLine === null) return;
    const text = adapterLine;
    adapterLine = null;
    emit("trace", warning(text));
  };
  const post = (...m) => { settleAdapterLine(); emit(...m); };
  const onTrace = (text) => {
    if (adapterLine === String(text)) adapterLine = null;
    post("trace", String(text));
  };
  const fromLogAdapter = (tag, text) => {
    if (tag === "WARN") return post("trace", warning(text));
    if (!observingTraces) return post("trace", text);
    settleAdapterLine();
    adapterLine = text;
    queueMicrotask(settleAdapterLine);
  };
  post("log", "page script running");
  const nthIndex = (text, part, n) => {
    let at = -1;
    for (let i = 0; i < n; i++) { at = text.indexOf(part, at + 1); if (at < 0) return -1; }
    return at;
  };
  for (const level of ["log", "info", "warn", "error"]) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      const first = typeof args[0] === "string" ? args[0] : "";
      if (first.startsWith(MARK)) return original(...args);
      const third = first.startsWith("%c") ? nthIndex(first, "%c", 3) : -1;
      if (third >= 0) {
        const [, tag = "", origin = ""] = first.slice(0, third).split("%c");
        const text = first.slice(third + 2).replace(/^ /, "");
        if (origin.includes("log_adapter.rs")) return fromLogAdapter(tag.trim(), text);
        return post("log", (tag || level).trim() + " " + text);
      }
      post("log", level + " " + args.map(String).join(" "));
    };
  }
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = { publicPath: "@RUNTIME@", polyfills: false, splashScreen: false,
    unmuteOverlay: "hidden", autoplay: "on", allowScriptAccess: true, logLevel: "info",
    contextMenu: "on", showSwfDownload: false, letterbox: "off", openUrlMode: "allow" };
  let player = null;
  let helperReady = false;
  // The commands the movie issues in one turn leave in one message, so that they reach the
  // command queue together: between two messages the program would handle other events.
  let issued = [];
  const issue = (command, args) => {
    if (issued.length === 0) setTimeout(() => { const batch = issued; issued = []; post("fscommands", batch); }, 0);
    issued.push([command, args]);
  };
  const answer = (f) => { try { return JSON.stringify({ ok: true, v: f() }); }
                          catch (e) { return JSON.stringify({ ok: false, e: String(e) }); } };
  const text = (v) => (v === null || v === undefined) ? null : String(v);
  window.lf = {
    ready: () => helperReady,
    load(options) {
      if (!player) {
        player = window.RufflePlayer.newest().createPlayer();
        document.getElementById("stage").appendChild(player);
        player.onFSCommand = (command, args) => {
          // The player core is locked inside this callback: hand the command on.
          if (command === "lumenforge-helper:ready") { helperReady = true; setTimeout(() => post("ready"), 0); }
          else issue(String(command), String(args));
          return true;
        };
      }
      // Each load makes a new instance, which gets the observer once it is there (before the
      // movie's data has arrived, so before its first frame runs).
      observingTraces = false;
      player.ruffle().load(options).then(() => {
        player.traceObserver = onTrace;
        observingTraces = true;
        post("loaded");
      }, (e) => post("loaderror", String(e)));
    },
    get: (names) => answer(() => names.map((n) => text(player.lf_get(n)))),
    // Texts the movie receives go with one character in front: ExternalInterface makes "" "null".
    set: (pairs) => answer(() => { for (const [n, v] of pairs) player.lf_set(n, "." + v); return null; }),
    gotoLabel: (target, label) => answer(() => player.lf_gotolabel(target, label)),
    gotoFrame: (frame) => answer(() => player.lf_gotoframe(frame)),
    play: () => answer(() => player.lf_play()),
    loadMovie: (level, url) => answer(() => player.lf_loadmovie(level, "." + url)),
    frame: () => answer(() => Number(player.lf_frame())),
    callEach: (name, lists) => answer(() => {
      for (const list of lists) player[name](...list.map((v) => "." + v));
      return null;
    }),
  };
  // Ruffle's script runs after this one: the page is ready once everything has loaded.
  window.addEventListener("load", () => post("page"));
})();
</script>
<script src="@RUNTIME@ruffle.js"></script>
</body></html>
)HTML";

}  // namespace

std::string JsString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c == '<') {
          out += "\\u003c";  // never closes a script element
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028 and U+2029 end lines in older JavaScript parsers.
  for (size_t pos = 0; (pos = out.find("\xE2\x80\xA8", pos)) != std::string::npos;) out.replace(pos, 3, "\\u2028");
  // This runs after the escaping loop, which only ever adds ASCII, so each three-byte separator is
  // found intact. Its replacement is ASCII too, so the search cannot match it again at the same
  // position.
  for (size_t pos = 0; (pos = out.find("\xE2\x80\xA9", pos)) != std::string::npos;) out.replace(pos, 3, "\\u2029");
  return out + "\"";
}

// Every marker is replaced: the publicPath in the configuration and the source of the runtime
// script. The search resumes after each inserted path, so a path that holds the marker is not
// expanded again. The script source is the path followed directly by "ruffle.js", so "/rt/" yields
// "/rt/ruffle.js".
std::string BuildHostPage(const std::string& runtimePath) {
  std::string page = kPage;
  const std::string marker = "@RUNTIME@";
  for (size_t pos = 0; (pos = page.find(marker, pos)) != std::string::npos; pos += runtimePath.size())
    page.replace(pos, marker.size(), runtimePath);
  return page;
}

// Initial variables become an object literal in list order. With {"a","1"},{"b","x"} the
// parameters read {"a":"1","b":"x"}. A repeated name gives a repeated key, and JavaScript keeps
// the last value.
std::string BuildLoadScript(const RuffleConfig& config, const std::string& movieUrl,
                            const VariableList& initialVariables) {
  std::string parameters = "{";
  for (const auto& [name, value] : initialVariables) {
    // The size is 1 only while just "{" has been written, so every pair but the first gets a comma
    // before it.
    if (parameters.size() > 1) parameters += ",";
    parameters += JsString(name) + ":" + JsString(value);
  }
  parameters += "}";
  std::string script = "lf.load({url:" + JsString(movieUrl) + ",parameters:" + parameters +
                       ",scale:" + JsString(config.scale) + ",quality:" + JsString(config.quality) +
                       ",wmode:" + JsString(config.wmode) + ",menu:" + (config.menu ? "true" : "false") +
                       ",loop:" + (config.loop ? "true" : "false");
  // Keys left out fall back to the page's RufflePlayer.config, where contextMenu is "on". An empty
  // colour or base is left out entirely rather than passed as "".
  if (!config.contextMenu) script += ",contextMenu:\"off\"";
  if (!config.backgroundColor.empty()) script += ",backgroundColor:" + JsString(config.backgroundColor);
  if (!config.base.empty()) script += ",base:" + JsString(config.base);
  // Closes both the options object and the lf.load call.
  return script + "})";
}

// Some examples: "/" gives "_level0", "_root" gives "_level0", "_root.a" gives "_level0.a",
// "_root:x" gives "_level0:x", while "foo" and "_rootx" come back unchanged.
std::string RewriteRootPath(const std::string& path) {
  if (path == "/") return "_level0";
  // rfind starting at position 0 is a prefix test.
  if (path.rfind("_root", 0) != 0) return path;
  // The prefix counts as "_root" only when the next character ends the name.
  if (path.size() > 5 && path[5] != '.' && path[5] != ':' && path[5] != '/') return path;  // e.g. "_rootx"
  return "_level0" + path.substr(5);
}

}  // namespace lf::player
