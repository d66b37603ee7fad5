/*
 * Holds the probe that the two plain checks query. The probe is handed over at construction and
 * owned for the family's lifetime, and the ping check does not use it.
 */
#pragma once
// The connectivity checks: "checkconnection", "checkconnection_adv" and "checkconnection_ping".
#include <memory>

#include "net/connectivity/connection_state.h"

namespace lf::bridge {
class CommandContext;
class CommandTable;
}  // namespace lf::bridge

namespace lf::net::connectivity {

class ConnectivityFamily {
 public:
  explicit ConnectivityFamily(std::unique_ptr<ConnectionProbe> probe) : probe_(std::move(probe)) {}

  void RegisterCommands(bridge::CommandTable& table);

 private:
  void CheckPing(bridge::CommandContext& ctx);

  std::unique_ptr<ConnectionProbe> probe_;
};

}  // namespace lf::net::connectivity
