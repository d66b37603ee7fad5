// Reading variable datagrams: which variables a payload sets, and where it stops.
#include <gtest/gtest.h>

#include "net/udp/variable_datagram.h"

namespace {

using lf::net::udp::ParseVariableDatagram;
using lf::net::udp::VariableAssignments;

TEST(VariableDatagram, SetsVariablesUpToTheFirstPieceWithoutEq) {
  struct Case {
    const char* payload;
    VariableAssignments expected;
  };
  const Case cases[] = {
      {"name@eq@Hello World", {{"name", "Hello World"}}},
      {"name@eq@ value  ", {{"name", "value"}}},
      {" name \t@eq@\tv", {{" name \t", "v"}}},  // the name is not trimmed
      {"x@eq@10&y@eq@20", {{"x", "10"}, {"y", "20"}}},
      {"a@eq@1&b", {{"a", "1"}}},
      {"a@eq@1&&b@eq@2", {{"a", "1"}}},  // the empty piece stops it
      {"a@eq@1&b@eq@2&", {{"a", "1"}, {"b", "2"}}},
      {"a@eq@1@eq@2", {{"a", "1"}}},
      {"a@eq@", {{"a", ""}}},
      {"@eq@v", {{"", "v"}}},
      {"", {}},
      {"&a@eq@1", {}},
      {"novalue", {}},
      // Line breaks inside the payload become CR LF, in the value and in the name.
      {"a@eq@1\n2&b@eq@3", {{"a", "1\r\n2"}, {"b", "3"}}},
      {"a@eq@1\r2\r\n3", {{"a", "1\r\n2\r\n3"}}},
      {"x\ny@eq@1", {{"x\r\ny", "1"}}},
      {"a@eq@1\n\n", {{"a", "1"}}},
      {"a@eq@1&\n", {{"a", "1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVariableDatagram(c.payload), c.expected) << c.payload;
}

}  // namespace
