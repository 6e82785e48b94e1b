// Attributes: `#[path]`, `#[path(...)]` (any delimiter), `#[path = value]`,
// and their inner forms `#![...]`.
#include "syntax/parse_internal.hpp"

namespace tfwrap {

using namespace parse_detail;

namespace {

// The part inside the brackets: a path, then nothing, one delimited group,
// or `=` and a value.
Status parse_meta(ParseInput& in, Attribute& attr) {
  TFW_TRY(path, parse_path_styled(in, 0, PathStyle::Mod));
  attr.path = std::move(path);
  // `#[inline]` ends here. The check has to come first because the peek below is dereferenced
  // without a null test.
  if (in.at_end()) {
    attr.form = AttrForm::Path;
    return ok_status();
  }
  // An invisible group is not a list, so it falls through to the error at the end.
  if (const Token* t = in.peek(); t->is_group() && t->delimiter != Delimiter::None) {
    const std::uint32_t start = in.position();
    in.bump();
    attr.form = AttrForm::List;
    attr.list = in.since(start);
    // One group must close the attribute: in `#[a(b) c]` the `c` is an error.
    return in.expect_end();
  }
  // `#[a == b]` does not count as a value, since `at_single_eq` turns down `==` and `=>`.
  if (at_single_eq(in)) {
    in.bump();
    if (in.at_end()) return in.error_expected("expression");
    attr.form = AttrForm::NameValue;
    attr.value = in.take_rest();
    return ok_status();
  }
  return in.error_expected_one_of({"`=`", "parentheses", "`]`"});
}

Result<Attribute> parse_attribute(ParseInput& in, AttrStyle style) {
  Attribute attr;
  attr.style = style;
  TFW_TRY(pound, in.expect_punct('#'));
  attr.pound = *pound;
  if (style == AttrStyle::Inner) {
    TFW_TRY(bang, in.expect_punct('!'));
    attr.bang = *bang;
  }
  const std::uint32_t start = in.position();
  TFW_TRY(brackets, in.expect_group(Delimiter::Bracket));
  attr.brackets = in.since(start);
  // A second cursor reads the content; `in` already stands after the closing bracket, ready for
  // the next attribute.
  ParseInput meta = in.nested(brackets);
  TFW_CHECK(parse_meta(meta, attr));
  return attr;
}

}  // namespace

Result<Attributes> parse_outer_attributes(ParseInput& in) {
  Attributes attrs;
  while (in.at_punct('#')) {
    // All three tokens are needed to call it an inner attribute. A `#!` without brackets goes on
    // to `parse_attribute`, which fails where it expects the bracket group.
    if (in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
      return Error::at(in.peek()->span, "an inner attribute is not permitted in this context");
    }
    TFW_TRY(attr, parse_attribute(in, AttrStyle::Outer));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

Result<Attributes> parse_inner_attributes(ParseInput& in) {
  Attributes attrs;
  // Stops without an error at an outer attribute and leaves it unconsumed for whatever the caller
  // parses next.
  while (in.at_punct('#') && in.at_punct('!', 1) && in.at_group(Delimiter::Bracket, 2)) {
    TFW_TRY(attr, parse_attribute(in, AttrStyle::Inner));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

}  // namespace tfwrap
