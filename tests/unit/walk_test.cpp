/*
 * Runs `walk` over token trees with small recording visitors and compares the callbacks, spelled
 * out as one line of words, with the expected line. A visitor may return nothing, or a `WalkStep`
 * that stops the walk or skips a group's content, and a callback may also take the level its token
 * stands in. The earlier tests walk flat tokens, lexed from text or built by hand. The later ones
 * walk a stream whose group contents come from a `FakeShim` through `GroupRequests`, with the walk
 * over the lexed stream or a written trace as the reference.
 */
#include "syntax/walk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bridge/group_requests.hpp"
#include "fake_shim.hpp"
#include "support.hpp"

namespace tfwrap {
namespace {

using testing::Source;

/// A delimiter as the traces spell it: its character, `«`/`»` for none.
std::string open_text(Delimiter d) {
  // `open_char` gives 0 for `None`, so without this case an invisible group would put a NUL
  // character into the trace.
  return d == Delimiter::None ? "«" : std::string(1, open_char(d));
}
std::string close_text(Delimiter d) {
  return d == Delimiter::None ? "»" : std::string(1, close_char(d));
}

std::string token_text(const Token& t) {
  return t.is_punct() ? std::string(1, t.punct) : std::string(t.text);
}

/// Every callback, in order, one word each.
struct Trace {
  // Visitors below derive from this and hide single callbacks rather than override them: nothing
  // is virtual, so `walk` has to be given the derived object itself.
  std::vector<std::string> seen;
  void open(const Token& head) { seen.push_back(open_text(head.delimiter)); }
  void token(const Token& t) { seen.push_back(token_text(t)); }
  void close(const Token& head) { seen.push_back(close_text(head.delimiter)); }
};

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  // The separator depends on `out`, not on the position, so an empty first word leaves no leading
  // space.
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

struct OrderCase {
  std::string_view name;
  std::string_view source;
  std::vector<std::string> fragments = {};  // `$N` in `source` is an invisible group of fragment N
  std::string_view trace;
};

// googletest finds this by argument-dependent lookup and prints the case's name with the
// parameter. The suite below has no name generator, so its tests are otherwise only numbered.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class WalkOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WalkOrder, CallbacksInSourceOrder) {
  const OrderCase& c = GetParam();
  Source src;
  // `with_fragments` puts the invisible groups in place of each `$N`. With no fragments, the
  // source holds no `$N`.
  const TokenStream tokens = testing::with_fragments(src, c.source, c.fragments);
  Trace trace;
  EXPECT_EQ(walk(tokens.flat(), trace), WalkStep::Continue);
  EXPECT_EQ(joined(trace.seen), c.trace);
}

// In `groups_end_together` the flat entries are `f ( a [ b { c d`, and the groups at 1, 3 and 5
// all end at entry 7. One step past `c` must therefore give three closes, innermost first, before
// `d`.
INSTANTIATE_TEST_SUITE_P(
    Trees, WalkOrder,
    ::testing::Values(
        OrderCase{.name = "empty_stream", .source = "", .trace = ""},
        OrderCase{.name = "tokens_only", .source = "a + 1", .trace = "a + 1"},
        OrderCase{.name = "empty_group", .source = "()", .trace = "( )"},
        OrderCase{.name = "empty_groups_side_by_side", .source = "()[]{}",
                  .trace = "( ) [ ] { }"},
        OrderCase{.name = "empty_groups_nested", .source = "([{}])", .trace = "( [ { } ] )"},
        OrderCase{.name = "group_then_token", .source = "(a) b", .trace = "( a ) b"},
        OrderCase{.name = "groups_end_together", .source = "f(a[b{c}]) d",
                  .trace = "f ( a [ b { c } ] ) d"},
        OrderCase{.name = "empty_group_inside_content", .source = "(a () b)",
                  .trace = "( a ( ) b )"},
        OrderCase{.name = "invisible_group", .source = "x * $0", .fragments = {"1 + 2"},
                  .trace = "x * « 1 + 2 »"},
        OrderCase{.name = "empty_invisible_group", .source = "$0 a", .fragments = {""},
                  .trace = "« » a"}));

/// Each token with its place in its level: `text:index/size`, and the tree
/// after it (`>next`, or `>-` at the end of the level).
struct Places {
  std::vector<std::string> seen;
  void token(const Token& t, std::span<const Token> level) {
    const Token* next = next_tree(level, t);
    // The subtraction gives an index only because the callback receives the entry in the level's
    // own array; a reference to a copy would make it meaningless. The size counts flat entries, so
    // content of nested groups is included.
    seen.push_back(token_text(t) + ":" + std::to_string(&t - level.data()) + "/" +
                   std::to_string(level.size()) + ">" +
                   (next == nullptr ? "-" : next->is_group() ? open_text(next->delimiter)
                                                             : token_text(*next)));
  }
  void open(const Token& head, std::span<const Token> level) {
    seen.push_back(open_text(head.delimiter) + ":" + std::to_string(&head - level.data()) + "/" +
                   std::to_string(level.size()));
  }
  void close(const Token& head, std::span<const Token> level) {
    seen.push_back(close_text(head.delimiter) + ":" + std::to_string(&head - level.data()) + "/" +
                   std::to_string(level.size()));
  }
};

TEST(Walk, EachCallbackSeesTheLevelItStandsIn) {
  Source src;
  // Flat, this is `a ( b [ c d e`. Closing delimiters have no entry, and inside `(` the `c` takes
  // index 2, which is why `d` is at 3 of 4 although it is the third tree.
  const TokenStream tokens = src.lex("a (b [c] d) e");
  Places places;
  walk(tokens.flat(), places);
  // The top level is all 7 entries; `(`'s content is 4, `[`'s is 1. A group
  // opens and closes in the level of its head.
  EXPECT_EQ(joined(places.seen),
            "a:0/7>( (:1/7 b:0/4>[ [:1/4 c:0/1>- ]:1/4 d:3/4>- ):1/7 e:6/7>-");
}

/// Stops at the first token spelled `stop`; it records every callback.
struct StopAt : Trace {
  WalkStep token(const Token& t) {
    // Recorded before the decision, so the token that stops the walk is still the last word of the
    // trace.
    Trace::token(t);
    return t.is_keyword("stop") ? WalkStep::Stop : WalkStep::Continue;
  }
};

TEST(Walk, StopEndsTheWalkWithoutClosingOpenGroups) {
  Source src;
  const TokenStream tokens = src.lex("a (b [stop c] d) e");
  StopAt visitor;
  EXPECT_EQ(walk(tokens.flat(), visitor), WalkStep::Stop);
  // The stop comes two groups down and neither `]` nor `)` follows, so a visitor that pairs opens
  // with closes is left unbalanced after a stop.
  EXPECT_EQ(joined(visitor.seen), "a ( b [ stop");
}

TEST(Walk, StopFromCloseEndsTheWalk) {
  Source src;
  const TokenStream tokens = src.lex("(a) (b)");
  struct CloseOnce : Trace {
    WalkStep close(const Token& head) {
      Trace::close(head);
      return WalkStep::Stop;
    }
  } visitor;
  EXPECT_EQ(walk(tokens.flat(), visitor), WalkStep::Stop);
  // The `)` is recorded before `close` returns, and the second group is never opened.
  EXPECT_EQ(joined(visitor.seen), "( a )");
}

/// Leaves out the content of bracket groups.
struct SkipBrackets : Trace {
  WalkStep open(const Token& head) {
    Trace::open(head);
    return head.is_group(Delimiter::Bracket) ? WalkStep::SkipContent : WalkStep::Continue;
  }
};

TEST(Walk, SkipContentLeavesOutTheContentButCloses) {
  Source src;
  // The last two groups cover the edges: after the skipped `[e]` the walk must resume at `f` in
  // the same level, and an empty bracket group still gets its close.
  const TokenStream tokens = src.lex("a [b (c)] (d [e] f) []");
  SkipBrackets visitor;
  EXPECT_EQ(walk(tokens.flat(), visitor), WalkStep::Continue);
  EXPECT_EQ(joined(visitor.seen), "a [ ] ( d [ ] f ) [ ]");
}

TEST(Walk, CallsOnlyTheCallbacksAVisitorHas) {
  Source src;
  const TokenStream tokens = src.lex("a (b {c}) d");
  struct TokensOnly {
    std::string seen;
    void token(const Token& t) { seen += token_text(t); }
  } tokens_only;
  walk(tokens.flat(), tokens_only);
  // A visitor without `open` still gets the tokens inside groups: `b` and `c` are seen although
  // nothing announces their groups.
  EXPECT_EQ(tokens_only.seen, "abcd");
  struct ClosesOnly {
    std::string seen;
    void close(const Token& head) { seen += close_char(head.delimiter); }
  } closes_only;
  walk(tokens.flat(), closes_only);
  EXPECT_EQ(closes_only.seen, "})");
}

/// `depth` groups, each holding the next, around one identifier.
std::vector<Token> nested(std::uint32_t depth) {
  // Chosen over the string overload of `nested` by the unsigned argument type; an `int` such as 70
  // picks the other one.
  std::vector<Token> flat(depth + 1);
  for (std::uint32_t k = 0; k < depth; ++k) {
    flat[k].kind = TokenKind::Group;
    flat[k].delimiter = k % 2 == 0 ? Delimiter::Parenthesis : Delimiter::Brace;
    // Each group holds every entry after its head: for a depth of 3 the sizes are 3, 2, 1, and `x`
    // is entry 3.
    flat[k].size = depth - k;
  }
  flat[depth].kind = TokenKind::Ident;
  flat[depth].text = "x";
  return flat;
}

TEST(Walk, HundredThousandDeepNestingOnAnExplicitStack) {
  constexpr std::uint32_t kDepth = 100000;
  const std::vector<Token> flat = nested(kDepth);
  // Opens come outermost first, closes innermost first; each callback gets
  // its own head.
  struct Depths {
    // Heads are identified by their distance from this pointer, so the visitor is valid only for a
    // walk over the array it points into.
    const Token* base;
    std::vector<std::size_t> opened;
    std::vector<std::size_t> closed;
    std::size_t tokens = 0;
    std::size_t level_of_token = 0;
    void open(const Token& head) { opened.push_back(static_cast<std::size_t>(&head - base)); }
    void token(const Token&, std::span<const Token> level) {
      ++tokens;
      level_of_token = level.size();
    }
    void close(const Token& head) { closed.push_back(static_cast<std::size_t>(&head - base)); }
  } depths{flat.data(), {}, {}};
  EXPECT_EQ(walk(flat, depths), WalkStep::Continue);
  // These are assertions because the loop below indexes both vectors up to `kDepth`.
  ASSERT_EQ(depths.opened.size(), kDepth);
  ASSERT_EQ(depths.closed.size(), kDepth);
  EXPECT_EQ(depths.tokens, 1u);
  EXPECT_EQ(depths.level_of_token, 1u);
  for (std::size_t k = 0; k < kDepth; ++k) {
    ASSERT_EQ(depths.opened[k], k);
    // The first close is that of the innermost head, 99999, and the last that of head 0.
    ASSERT_EQ(depths.closed[k], kDepth - 1 - k);
  }
}

TEST(Walk, GroupRunningPastItsLevelEndsWithIt) {
  // `(` claims 3 entries inside `[`, which holds only 2: the walk reads
  // nothing outside either, and `c` is back at the top level.
  std::vector<Token> flat(5);
  flat[0].kind = TokenKind::Group;
  flat[0].delimiter = Delimiter::Bracket;
  flat[0].size = 2;
  flat[1].kind = TokenKind::Group;
  flat[1].delimiter = Delimiter::Parenthesis;
  flat[1].size = 3;
  for (std::size_t i = 2; i < 5; ++i) {
    flat[i].kind = TokenKind::Ident;
    flat[i].text = i == 2 ? "a" : i == 3 ? "c" : "d";
  }
  Trace trace;
  walk(flat, trace);
  EXPECT_EQ(joined(trace.seen), "[ ( a ) ] c d");
  // A top-level group claiming more than the stream ends with it.
  Trace past_end;
  // The span is just `(` and `a`: the head claims 3 entries where 1 is left.
  walk(std::span<const Token>(flat).subspan(1, 2), past_end);
  EXPECT_EQ(joined(past_end.seen), "( a )");
}

struct DelimiterCase {
  Delimiter delimiter;
  char open;
  char close;
};

// ---------------------------------------------------------------- streams

/// `depth` groups nested around `x`, each sent without its content.
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + "x" +
         std::string(static_cast<std::size_t>(depth), ')');
}

struct LazyCase {
  std::string_view name;
  // Owned rather than a view, since one case is concatenated at run time and a view of that
  // temporary would dangle.
  std::string source;
};

class StreamWalk : public ::testing::TestWithParam<LazyCase> {};

// Over a stream as the bridge sends it, one level deep, the walk fetches
// each lazy group's content where it stands and calls back as over the
// whole lexed stream: the same callbacks, each with a level of as many
// trees (a lazy head takes one entry where a whole group takes more).
TEST_P(StreamWalk, FollowsLazyGroupsWhereTheyStand) {
  const LazyCase& c = GetParam();
  Source src;
  const TokenStream lexed = src.lex(c.source);
  fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()));
  const std::vector<std::uint8_t> sent = shim.input(lexed);
  // The requests get a raw pointer to `shim` as the context of the callback, so `shim` is declared
  // first and destroyed after them.
  GroupRequests requests(&fuzz::FakeShim::content, &shim);
  auto lazy = requests.input(sent);
  ASSERT_TRUE(lazy.ok()) << lazy.error().message;
  struct Levels {
    Trace trace;
    std::vector<std::size_t> sizes;
    void note(std::span<const Token> level) {
      std::size_t trees = 0;
      // Counted in trees since flat sizes differ between the two walks: the top of `a (b c) d` has
      // 5 entries when lexed and 3 when lazy, but 3 trees in both.
      for (TreeIterator it(level.data(), level.data() + level.size()); !it.done(); it.next()) {
        ++trees;
      }
      sizes.push_back(trees);
    }
    void open(const Token& head, std::span<const Token> level) {
      trace.open(head);
      note(level);
    }
    void token(const Token& t, std::span<const Token> level) {
      trace.token(t);
      note(level);
    }
    void close(const Token& head, std::span<const Token> level) {
      trace.close(head);
      note(level);
    }
  };
  Levels want;
  Levels got;
  EXPECT_EQ(walk(lexed, want), WalkStep::Continue);
  EXPECT_EQ(walk(*lazy, got), WalkStep::Continue);
  // Content is fetched during the walk, so a failed fetch can only be looked up afterwards.
  EXPECT_FALSE(requests.failure().has_value());
  EXPECT_EQ(joined(got.trace.seen), joined(want.trace.seen));
  EXPECT_EQ(got.sizes, want.sizes);
  // Guards the comparison itself: had the stream arrived whole, the traces would match without any
  // lazy group being followed.
  EXPECT_GT(shim.requests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, StreamWalk,
    ::testing::Values(LazyCase{"lazy_at_the_top", "a (b c) d"},
                      LazyCase{"lazy_one_down", "f { g [h; 2] (i) } j"},
                      LazyCase{"lazy_seventy_down", "p " + nested(70) + " q"},
                      LazyCase{"empty_lazy_groups", "() [] {} (())"}),
    [](const auto& info) { return std::string(info.param.name); });

// Skipping a lazy group's content fetches nothing; stopping inside it ends
// the walk with no close.
TEST(StreamWalk, SkippingALazyGroupFetchesNothing) {
  Source src;
  const TokenStream lexed = src.lex("a (b (c)) d");
  fuzz::FakeShim shim(static_cast<std::uint32_t>(src.map().size()));
  const std::vector<std::uint8_t> sent = shim.input(lexed);
  GroupRequests requests(&fuzz::FakeShim::content, &shim);
  auto lazy = requests.input(sent);
  ASSERT_TRUE(lazy.ok());
  struct Skip {
    Trace trace;
    WalkStep open(const Token& head) {
      trace.open(head);
      return WalkStep::SkipContent;
    }
    void token(const Token& t) { trace.token(t); }
    void close(const Token& head) { trace.close(head); }
  };
  Skip skip;
  EXPECT_EQ(walk(*lazy, skip), WalkStep::Continue);
  EXPECT_EQ(joined(skip.trace.seen), "a ( ) d");
  // Checked before the next walk, which does fetch content from the same shim.
  EXPECT_EQ(shim.requests(), 0u);

  struct StopAtC {
    Trace trace;
    void open(const Token& head) { trace.open(head); }
    WalkStep token(const Token& t) {
      trace.token(t);
      return t.text == "c" ? WalkStep::Stop : WalkStep::Continue;
    }
    void close(const Token& head) { trace.close(head); }
  };
  StopAtC stop;
  // The same stream is walked a second time, so the skipped groups must still be fetchable.
  EXPECT_EQ(walk(*lazy, stop), WalkStep::Stop);
  EXPECT_EQ(joined(stop.trace.seen), "a ( b ( c");
}

TEST(DelimiterChars, OpenCloseAndBack) {
  const DelimiterCase cases[] = {
      {.delimiter = Delimiter::Parenthesis, .open = '(', .close = ')'},
      {.delimiter = Delimiter::Bracket, .open = '[', .close = ']'},
      {.delimiter = Delimiter::Brace, .open = '{', .close = '}'},
      {.delimiter = Delimiter::None, .open = 0, .close = 0},
  };
  for (const DelimiterCase& c : cases) {
    // Names the delimiter in a failure, which the line number alone would not do inside a loop.
    SCOPED_TRACE(static_cast<int>(c.delimiter));
    EXPECT_EQ(open_char(c.delimiter), c.open);
    EXPECT_EQ(close_char(c.delimiter), c.close);
    if (c.delimiter != Delimiter::None) {
      EXPECT_EQ(delimiter_of(c.open), c.delimiter);
      EXPECT_EQ(delimiter_of(c.close), c.delimiter);
    }
  }
  // `'\0'` is what `open_char` and `close_char` give for `None`, so it maps back to `None` too;
  // angle brackets and `|` delimit no group.
  for (const char other : {'<', '>', 'a', '\0', '|'}) EXPECT_EQ(delimiter_of(other), Delimiter::None);
}

}  // namespace
}  // namespace tfwrap
