/*
 * Walks a flat token array one tree at a time, with a group and its content counting as a single
 * step. The looking methods go through `peek` and leave the cursor alone, while the eating and
 * expecting ones look first and then advance with `bump`. Failed expectations become errors placed
 * at the current token, or at the scope span once input runs out. Entering a group creates a
 * separate cursor that inherits depth and the elision list, so the outer cursor must consume the
 * group itself. Positions are offsets into the array, which lets callers rewind or cut out
 * consumed tokens.
 */
#include "syntax/parse_input.hpp"

#include "syntax/literal.hpp"
#include "syntax/lookahead.hpp"

namespace tfwrap {

ParseInput::ParseInput(TokenStream stream, SpanId scope)
    : stream_(std::move(stream)), scope_(scope) {
  // Taken from the member, since the parameter has already been moved from. The three pointers
  // refer to the tokens `stream_` gives access to.
  auto f = stream_.flat();
  base_ = f.data();
  pos_ = base_;
  end_ = base_ + f.size();
}

ParseInput::ParseInput(TokenStream stream, SpanId scope, int depth)
    : ParseInput(std::move(stream), scope) {
  depth_ = depth;
}

const Token* ParseInput::peek(std::size_t n) const {
  const Token* p = pos_;
  // Steps over whole trees: at `(a b) ;`, `peek(1)` skips the group's entries and returns the `;`.
  // Running out of trees before `n` reaches zero ends the loop and yields nullptr.
  for (; p < end_ && n > 0; --n) p += p->tree_size();
  return p < end_ ? p : nullptr;
}

const Token* ParseInput::bump() {
  const Token* t = pos_;
  pos_ += pos_->tree_size();
  return t;
}

namespace {

// `text == word` for the short words the grammar looks for, which mostly
// differ from the text in length or in the first character: a loop sees
// that before a call to memcmp would have started.
bool same_word(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseInput::at_keyword(std::string_view word, std::size_t n) const {
  const Token* t = peek(n);
  // A raw identifier such as `r#type` is no keyword, though `at_ident` accepts it.
  return t && t->is_ident() && !t->raw && same_word(t->text, word);
}

bool ParseInput::at_punct(char c, std::size_t n) const {
  const Token* t = peek(n);
  return t && t->is_punct(c);
}

bool ParseInput::at_puncts(std::string_view chars, std::size_t n) const {
  const Token* t = peek(n);
  // A punctuation token is one tree, so the next character's is the next
  // entry.
  for (std::size_t i = 0; i < chars.size(); ++i, ++t) {
    if (t == nullptr || t >= end_ || !t->is_punct(chars[i])) return false;
    // Only characters with a successor in `chars` must be joint. For `::` the first `:` is tested
    // and the second is not, so a longer run that starts with `chars` matches too.
    if (i + 1 < chars.size() && t->spacing != Spacing::Joint) return false;
  }
  return !chars.empty();
}

bool ParseInput::at_group(Delimiter d, std::size_t n) const {
  const Token* t = peek(n);
  return t && t->is_group(d);
}

bool ParseInput::at_ident(std::size_t n) const {
  const Token* t = peek(n);
  return t && t->is_ident();
}

bool ParseInput::at_lifetime(std::size_t n) const {
  const Token* t = peek(n);
  return t && t->is_punct('\'') && t->spacing == Spacing::Joint && at_ident(n + 1);
}

const Token* ParseInput::eat_keyword(std::string_view word) {
  return at_keyword(word) ? bump() : nullptr;
}

const Token* ParseInput::eat_punct(char c) { return at_punct(c) ? bump() : nullptr; }

const Token* ParseInput::eat_puncts(std::string_view chars) {
  if (!at_puncts(chars)) return nullptr;
  const Token* first = pos_;
  // One bump per character, as each is a token of its own; `at_puncts` has already proved that
  // they are all there.
  for (std::size_t i = 0; i < chars.size(); ++i) bump();
  return first;
}

namespace {

// "expected `what`".
[[gnu::cold]] Failure fail_expected_quoted(const ParseInput& in, std::string_view what) {
  return in.fail_expected(join_text({"`", what, "`"}));
}

}  // namespace

Result<const Token*> ParseInput::expect_keyword(std::string_view word) {
  if (const Token* t = eat_keyword(word)) return t;
  return fail_expected_quoted(*this, word);
}

Result<const Token*> ParseInput::expect_punct(char c) {
  if (const Token* t = eat_punct(c)) return t;
  // The view refers to the parameter `c`, which lives until this call returns.
  return fail_expected_quoted(*this, std::string_view(&c, 1));
}

Result<const Token*> ParseInput::expect_ident() {
  if (at_ident()) return bump();
  return fail_expected("identifier");
}

Status ParseInput::expect_keyword(std::string_view word, Token& into) {
  const Token* t = eat_keyword(word);
  // On failure neither `into` nor the cursor has changed.
  if (!t) return fail_expected_quoted(*this, word);
  into = *t;
  return ok_status();
}

Status ParseInput::expect_punct(char c, Token& into) {
  const Token* t = eat_punct(c);
  if (!t) return fail_expected_quoted(*this, std::string_view(&c, 1));
  into = *t;
  return ok_status();
}

Status ParseInput::expect_ident(Token& into) {
  if (!at_ident()) return fail_expected("identifier");
  into = *bump();
  return ok_status();
}

Result<const Token*> ParseInput::expect_group(Delimiter d) {
  if (at_group(d)) return bump();
  return fail_expected(group_description(d));
}

Result<const Token*> ParseInput::expect_string_literal() {
  const Token* t = peek();
  if (t && is_string_literal(*t)) return bump();
  return fail_expected("string literal");
}

Result<Token> ParseInput::expect_string_or_fragment() {
  if (const Token* group = peek(); group && group->is_group(Delimiter::None)) {
    const ParseInput inner = nested(group);
    // Exactly one tree may be inside. Otherwise control falls through with the cursor unmoved, and
    // the plain literal check below decides.
    if (const Token* lit = inner.peek(); lit && !inner.peek(1) && is_string_literal(*lit)) {
      // Consumes the whole group in this input; `inner` has its own cursor, which moves nothing
      // here.
      bump();
      return *lit;
    }
  }
  TFW_TRY(lit, expect_string_literal());
  return *lit;
}

Lookahead ParseInput::lookahead() const { return Lookahead(*this); }

Error ParseInput::error_expected(std::string_view what) const {
  // Tested first because at the end `pos_` points to no token whose span could be read.
  if (at_end()) return Error::at(scope_, {"unexpected end of input, expected ", what});
  return Error::at(pos_->error_span(), {"expected ", what});
}

Error ParseInput::error_unexpected() const {
  if (at_end()) return Error::at(scope_, "unexpected end of input");
  return Error::at(pos_->construct_span(), "unexpected token");
}

Status ParseInput::expect_end() const {
  if (at_end()) return ok_status();
  return fail_unexpected();
}

Failure ParseInput::fail_expected(std::string_view what) const {
  return Failure{new_error(error_expected(what))};
}

Failure ParseInput::fail_unexpected() const { return Failure{new_error(error_unexpected())}; }

ParseInput ParseInput::nested(const Token* head) const {
  // Group content is looked up by flat index, so `head` must point into this input's own array.
  const auto index = static_cast<std::uint32_t>(head - base_);
  ParseInput inner(stream_.group_content(index), head->close_span);
  // Replaces the zero the constructor left, so depth keeps adding up across groups.
  inner.depth_ = depth_ + 1;
  inner.elisions_ = elisions_;
  return inner;
}

Status ParseInput::check_depth() const {
  // The limit itself still passes: depth 256 is accepted and 257 fails.
  if (depth_ <= kMaxNestingDepth) return ok_status();
  return fail_at(at_end() ? scope_ : pos_->error_span(), "nesting too deep");
}

std::uint32_t ParseInput::position() const { return static_cast<std::uint32_t>(pos_ - base_); }

TokenStream ParseInput::since(std::uint32_t from) const { return stream_.slice(from, position()); }

TokenStream ParseInput::take_rest() {
  // Saved before the cursor jumps, because `since` cuts up to the current position.
  const std::uint32_t from = position();
  pos_ = end_;
  return since(from);
}

// Moves the cursor only: the depth and any elisions already noted stay as they are. The position
// must come from this input or a copy of it, as it counts from `base_`.
void ParseInput::reset(std::uint32_t position) { pos_ = base_ + position; }

std::string_view group_description(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "parentheses";
    case Delimiter::Bracket: return "square brackets";
    case Delimiter::Brace: return "curly braces";
    case Delimiter::None: break;
  }
  return "invisible group";
}

bool is_string_literal(const Token& tok) {
  if (!tok.is_literal()) return false;
  const LiteralInfo info = classify_literal(tok.text);
  return (info.kind == LiteralKind::Str || info.kind == LiteralKind::RawStr) && info.suffix.empty();
}

}  // namespace tfwrap
