/*
 * Adapts the player control to the Movie interface that the embedded HTTP server calls back into,
 * and registers the four commands that drive that server. The constructor builds the adapter first
 * and gives the server a reference to it. Because movie_ is declared before server_, the server is
 * destroyed before the adapter it points at.
 */
#include "net/httpserver/httpserver_family.h"

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "services/player_control.h"

namespace lf::net::httpserver {
namespace {

class PlayerMovie : public Movie {
 public:
  PlayerMovie(services::PlayerControl& player, const bridge::BridgeState& state) : player_(player), state_(state) {}

  std::optional<std::string> Get(const std::string& name) override {
    // A failing variable read reaches the server as nullopt instead of as an exception.
    try {
      return player_.GetVariable(name);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  void Set(const std::string& name, const std::string& value) override { player_.SetVariable(name, value); }
  void GotoFrame(const std::string& frame) override {
    // state_ is kept only to supply these separators for reading the frame text.
    player_.GotoFrame(bridge::LenientToInt(frame, state_.separators));
  }
  void GotoLabel(const std::string& label) override { player_.GoToLabel("/", label); }
  void Play() override { player_.Play(); }

 private:
  services::PlayerControl& player_;
  const bridge::BridgeState& state_;
};

}  // namespace

HttpServerFamily::HttpServerFamily(services::PlayerControl& player, const bridge::BridgeState& state)
    : movie_(std::make_unique<PlayerMovie>(player, state)), server_(std::make_unique<Server>(*movie_)) {}

HttpServerFamily::~HttpServerFamily() = default;

void HttpServerFamily::RegisterCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  const auto family = bridge::kHttpServerFamily;
  table.Register(family, "starthttp", [this](CommandContext& ctx) {
    const std::string port = ctx.Value(1);
    // With no first argument the server listens on port 80; otherwise the argument is read
    // leniently.
    server_->Start(port.empty() ? 80 : ctx.Lenient(port));
  });
  table.Register(family, "stophttp", [this](CommandContext&) { server_->Stop(); });
  table.Register(family, "sethttpresponse", [this](CommandContext& ctx) { server_->SetResponseText(ctx.Value(1)); });
  table.Register(family, "httpresume", [this](CommandContext&) { server_->Resume(); });
}

}  // namespace lf::net::httpserver
