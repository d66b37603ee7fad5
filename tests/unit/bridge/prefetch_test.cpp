#include <gtest/gtest.h>

#include "bridge/arguments.h"

using lf::bridge::VariablesNamedIn;
using Names = std::vector<std::string>;

TEST(VariablesNamedIn, NamesEveryVariableAnArgumentCouldRead) {
  struct Case {
    std::string args;
    Names names;
  };
  for (const Case& c : {
           Case{"a,b,c", {"a", "b", "c"}},
           Case{"a, b,a", {"a", " b"}},
           Case{R"("lit",x)", {"x"}},
           Case{R"("Hello "&name&"!",r)", {"name", "r"}},
           Case{R"("a & b")", {"\"a", "b\""}},  // neither part is a literal
           Case{R"("fish@AMP@chips")", {}},
           Case{"", {}},
           Case{R"(& &,"x"&&y)", {"& &", "y"}},  // a field without a quote is a name as written
       }) {
    EXPECT_EQ(VariablesNamedIn(c.args), c.names) << c.args;
  }
}

TEST(VariablesNamedIn, LeavesTheArgumentCounterAlone) {
  lf::bridge::SetArgumentCounter(lf::bridge::kNoArgumentTaken);
  VariablesNamedIn(R"(a,b,"x"&c,d)");
  EXPECT_EQ(lf::bridge::ArgumentCounter(), lf::bridge::kNoArgumentTaken);
}
