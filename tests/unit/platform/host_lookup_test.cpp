// Host name lookups end by their deadline even when the resolver never answers.
#include "platform/host_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lf::platform {
namespace {

using Outcome = HostLookup::Outcome;
using namespace std::chrono_literals;

// A resolver that answers only when the test lets it, as one whose servers are silent.
struct SilentResolver {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;

  BlockingLookup Lookup() {
    return [this](const std::string&) {
      std::unique_lock lock(mutex);
      released.wait(lock, [this] { return release; });
      return HostLookup{Outcome::kFound, "192.0.2.1", ""};
    };
  }
  void Release() {
    std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  }
};

TEST(HostLookup, ASilentResolverEndsWithATimeOutNamingTheLimit) {
  auto resolver = std::make_shared<SilentResolver>();
  const HostLookup result = LookUpHostWithin("db.example", 300ms, resolver->Lookup());
  EXPECT_EQ(result.outcome, Outcome::kTimedOut);
  EXPECT_EQ(result.reason, "no answer within 300 ms");
  resolver->Release();  // the lookup thread ends once it has its answer
}

TEST(HostLookup, NumericAddressesAndAnswersPassThrough) {
  const BlockingLookup never = [](const std::string&) -> HostLookup {
    ADD_FAILURE() << "looked up";
    return {};
  };
  EXPECT_EQ(LookUpHostWithin("127.0.0.1", 1s, never).address, "127.0.0.1");
  EXPECT_EQ(LookUpHostWithin("::1", 1s, never).address, "::1");

  const BlockingLookup unknown = [](const std::string&) {
    return HostLookup{Outcome::kUnknown, "", "Name or service not known"};
  };
  const HostLookup result = LookUpHostWithin("no.such.host", 60s, unknown);
  EXPECT_EQ(result.outcome, Outcome::kUnknown);
  EXPECT_EQ(result.reason, "Name or service not known");
}

TEST(HostLookup, TheSystemResolverFindsLocalhost) {
  const HostLookup result = LookUpHostWithin("localhost", 60s);
  ASSERT_EQ(result.outcome, Outcome::kFound) << result.reason;
  EXPECT_TRUE(result.address == "127.0.0.1" || result.address == "::1") << result.address;
}

}  // namespace
}  // namespace lf::platform
