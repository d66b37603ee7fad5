/*
 * Builds a ConnectionState from Qt's network information backend when one with reachability
 * support can be loaded, and from the interface list otherwise, then adds whether the system proxy
 * settings name a proxy. The backend is looked up once per process and the result, including
 * failure, is kept for every later Query.
 */
#include "net/connectivity/qt_connection_probe.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace lf::net::connectivity {

namespace {

// Qt 6.4's loadDefaultBackend() gives up when NetworkManager is not running; try the backends
// by name, once.
QNetworkInformation* Backend() {
  // The lambda runs once; a backend that loads but cannot report reachability is passed over for
  // the next name, and nullptr is cached when none fits.
  static QNetworkInformation* const backend = []() -> QNetworkInformation* {
    for (const char* name : {"networkmanager", "glib"}) {
      if (QNetworkInformation::loadBackendByName(QString::fromLatin1(name))) {
        QNetworkInformation* info = QNetworkInformation::instance();
        if (info && info->supports(QNetworkInformation::Feature::Reachability)) return info;
      }
    }
    return nullptr;
  }();
  return backend;
}

// True for the first interface that is not the loopback, is up and running, and has at least one
// address entry.
bool AnyInterfaceUp() {
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    const auto flags = nic.flags();
    if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
        !flags.testFlag(QNetworkInterface::IsRunning)) {
      continue;
    }
    if (!nic.addressEntries().isEmpty()) return true;
  }
  return false;
}

// Asks for the proxy of a sample HTTP address; only an entry naming a real proxy type counts, not
// NoProxy or DefaultProxy.
bool ProxyConfigured() {
  const QNetworkProxyQuery query(QUrl(QStringLiteral("http://www.example.com/")));
  for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
    if (proxy.type() != QNetworkProxy::NoProxy && proxy.type() != QNetworkProxy::DefaultProxy) return true;
  }
  return false;
}

}  // namespace

ConnectionState QtConnectionProbe::Query() {
  ConnectionState state;
  if (QNetworkInformation* info = Backend()) {
    const auto reach = info->reachability();
    // Local and Disconnected count as offline; an Unknown reachability falls back to the interface
    // check.
    state.connected = reach == QNetworkInformation::Reachability::Online ||
                      reach == QNetworkInformation::Reachability::Site ||
                      (reach == QNetworkInformation::Reachability::Unknown && AnyInterfaceUp());
    // modem is set only when a backend exists; without one it keeps its default.
    state.modem = info->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
  } else {
    state.connected = AnyInterfaceUp();
  }
  state.proxy = ProxyConfigured();
  return state;
}

}  // namespace lf::net::connectivity
