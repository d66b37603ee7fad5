// Field splitting and argument resolution, observed through the dispatcher where the movie
// would observe them.
#include <gtest/gtest.h>

#include <optional>

#include "bridge/arguments.h"
#include "bridge_fixture.h"

namespace lf::bridge::testing {
namespace {

// n is the 1-based number of the field asked for.
struct FieldCase {
  std::string text;
  char separator;
  int n;
  std::string expected;
};

TEST(GetField, SplitsCountsAndRepeatsTheLastField) {
  // A number past the last field returns the last field ({"a,b,c", 5} gives "c"), empty text gives
  // "" for any n, spaces are kept, and quotes do not group, so {"\"x,y\"", 2} gives "y\"".
  const FieldCase cases[] = {
      {"a,b,c", ',', 1, "a"}, {"a,b,c", ',', 2, "b"}, {"a,b,c", ',', 3, "c"},     {"a,b,c", ',', 5, "c"},
      {"a, b", ',', 2, " b"}, {"", ',', 1, ""},       {"", ',', 7, ""},           {"a,", ',', 2, ""},
      {"a,", ',', 3, ""},     {",b", ',', 1, ""},     {"a,,c", ',', 2, ""},       {"\"x,y\"", ',', 2, "y\""},
      {"one", ',', 4, "one"}, {"p&q&r", '&', 2, "q"}, {"p&q&r", ',', 2, "p&q&r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " #" + std::to_string(c.n));
    // The argument counter is shared state set through free functions; resetting it before each
    // call shows which calls move it.
    SetArgumentCounter(kNoArgumentTaken);
    EXPECT_EQ(GetField(c.text, c.separator, c.n), c.expected);
    // GetField leaves the counter at the requested n even when n runs past the last field.
    EXPECT_EQ(ArgumentCounter(), c.n);
    FieldSplitter splitter(c.text, c.separator);
    SetArgumentCounter(kNoArgumentTaken);
    // Peek reads the same field without touching the counter, while Field then sets it just as
    // GetField does.
    EXPECT_EQ(splitter.Peek(c.n), c.expected);
    EXPECT_EQ(ArgumentCounter(), kNoArgumentTaken);
    EXPECT_EQ(splitter.Field(c.n), c.expected);
    EXPECT_EQ(ArgumentCounter(), c.n);
  }
}

// A command that resolves one argument the way the test asks and keeps the result.
class ArgumentResolution : public BridgeTest {
 protected:
  // kValue resolves the argument as a variable or expression through ctx.Value; kName takes it as
  // a name through ctx.Name.
  enum class Kind { kValue, kName };

  ArgumentResolution() {
    // The lambda reads kind and index when the command runs, not when it is registered, so each
    // case can set them before calling lumenforge.probe; a failed resolution never reaches the
    // assignment and leaves resolved empty.
    table.Register(
        "probe", [this](CommandContext& ctx) { resolved = kind == Kind::kValue ? ctx.Value(index) : ctx.Name(index); });
  }

  Kind kind = Kind::kValue;
  int index = 1;
  std::optional<std::string> resolved;
};

struct ResolutionCase {
  const char* what;
  std::string args;
  int index;
  bool nameArgument;
  std::map<std::string, std::string> variables;
  std::string expected;  // the resolved text, or the error text when `fails`
  bool fails = false;
};

TEST_F(ArgumentResolution, ResolvesLikeTheMovieExpects) {
  // The common tail of every missing-variable error; each case puts the variable's text and
  // parameter number in front of it.
  const std::string missing = ") does not exist in the movie, or is null and is required.";
  const ResolutionCase cases[] = {
      {"a variable name", "a,b,c", 2, false, {{"b", "bee"}}, "bee"},
      {"past the last field", "a,b,c", 5, false, {{"c", "sea"}}, "sea"},
      {"space after the comma is part of the name", "a, b", 2, false, {{" b", "spaced"}}, "spaced"},
      {"space after the comma, name argument", "a, b", 2, true, {}, " b"},
      {"name argument taken as written", "x,result", 2, true, {}, "result"},
      {"hello world expression", "\"Hello \"&name&\"!\"", 1, false, {{"name", "World"}}, "Hello World!"},
      {"expression as a name argument", "\"r_\"&slot", 1, true, {{"slot", "3"}}, "r_3"},
      {"literal without ampersand drops first and last", "\"plain text\"", 1, false, {}, "plain text"},
      {"unclosed quote", "\"abc", 1, false, {}, "ab"},
      {"single quote", "\"", 1, false, {}, ""},
      {"@AMP@ in a literal", "\"fish@AMP@chips\"", 1, false, {}, "fish&chips"},
      {"@amp@ from a variable", "\"<\"&v&\">\"", 1, false, {{"v", "a@aMp@b"}}, "<a&b>"},
      {"@amp@ is replaced in one pass", "\"@am@amp@p@\"", 1, false, {}, "@am&p@"},
      {"variable names are trimmed", "\"<\"& \tv \r&\">\"", 1, false, {{"v", "x"}}, "<x>"},
      {"two ampersands side by side", "\"a\"&&\"b\"", 1, false, {}, "ab"},
      {"leading ampersand", "&v&\"!\"", 1, false, {{"v", "x"}}, "x!"},
      {"ampersand without a quote is part of a name", "&v", 1, false, {{"&v", "whole"}}, "whole"},
      {"trailing ampersand", "\"a\"&", 1, false, {}, "a"},
      {"blank part", "\"a\"& &\"b\"", 1, false, {}, "ab"},
      {"parts that are single quotes", "\"&\"", 1, false, {}, ""},
      {"main timeline path", "_root.v", 1, false, {{"v", "x"}}, "x"},
      {"empty argument string, name", "", 1, true, {}, ""},
      {"empty argument string, value", "", 1, false, {}, "Variable `` (parameter number: 1" + missing, true},
      {"missing variable", "a,b,zz", 3, false, {}, "Variable `zz` (parameter number: 3" + missing, true},
      {"ampersand inside a quoted literal",
       "\"a & b\"",
       1,
       false,
       {{"a", "1"}, {"b", "2"}},
       "Variable `\"a & b\"` (parameter number: 1" + missing,
       true},
      {"space before a literal part",
       "\"Hello \" & name",
       1,
       false,
       {{"name", "World"}},
       "Variable `\"Hello \" & name` (parameter number: 1" + missing,
       true},
      {"missing expression part names its part number",
       "x,\"a\"&nope",
       2,
       false,
       {},
       "Variable `\"a\"&nope` (parameter number: 2" + missing,
       true},
      // The counter holds the part number, so the text quotes argument 3 although argument 1 failed.
      {"part number beyond the argument's index",
       "\"a\"&\"b\"&nope,q,zz",
       1,
       false,
       {},
       "Variable `zz` (parameter number: 3" + missing,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh player drops the previous case's variables, and clearing the boxes and the result
    // lets each case see only its own output.
    player = player::HeadlessPlayer();
    host.errorBoxes.clear();
    resolved.reset();
    Define(c.variables);
    kind = c.nameArgument ? Kind::kName : Kind::kValue;
    index = c.index;
    Call("lumenforge.probe", c.args);
    if (c.fails) {
      // A failed case must leave resolved empty and show exactly one error box, whose error line
      // OnlyErrorText extracts.
      EXPECT_FALSE(resolved.has_value());
      EXPECT_EQ(OnlyErrorText(), c.expected);
    } else {
      // The message after << is built only when the expectation fails, that is when errorBoxes
      // holds an element for front() to return.
      EXPECT_TRUE(host.errorBoxes.empty()) << host.errorBoxes.front();
      // value_or gives a marker no case expects, so a probe that never ran fails visibly.
      EXPECT_EQ(resolved.value_or("<nothing>"), c.expected);
    }
  }
}

}  // namespace
}  // namespace lf::bridge::testing
