#include "dispatch/copy_tests.hpp"

#include "rewrite/emit.hpp"
#include "rewrite/markers.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/parse_input.hpp"
#include "syntax/print.hpp"
#include "syntax/template.hpp"

namespace tfwrap {

namespace {

bool is_named(const Attribute& attr, std::string_view name) {
  return attr.style == AttrStyle::Outer && is_path_eq(attr.path, name);
}

bool is_test(const Attribute& attr) {
  return attr.form == AttrForm::Path && is_named(attr, "test");
}

/// The message `#[should_panic(expected = "...")]` or `#[should_panic =
/// "..."]` expects, if it names one.
std::optional<Token> expected_message(const Attribute& attr) {
  TokenStream tokens;
  if (attr.form == AttrForm::NameValue) {
    tokens = attr.value;
  } else if (attr.form == AttrForm::List) {
    ParseInput in(attr.list_content(), attr.span());
    if (!in.eat_keyword("expected") || !in.eat_punct('=')) return std::nullopt;
    tokens = in.take_rest();
  }
  const auto flat = tokens.flat();
  if (flat.size() == 1 && is_string_literal(flat[0])) return flat[0];
  return std::nullopt;
}

/// The walk over the module: the copies, the modules around the item it is
/// in, and the tests found so far. Its steps are functions out of line, not
/// members, so that the recursion is not inlined into itself.
struct Adapter {
  ExpandContext& cx;
  const std::vector<CopyPlan>& plans;
  std::vector<const ModItem*> path;
  std::vector<CopyTest> tests;
};

/// `pub(crate)` unless it is `pub` already.
void widen(ExpandContext& cx, Visibility& vis) {
  if (vis.kind == Visibility::Kind::Public) return;
  TokenBuilder out = cx.builder();
  emit_template(out, "pub(crate)");
  vis = Visibility{.kind = Visibility::Kind::Restricted, .tokens = std::move(out).finish()};
}

void adapt(Adapter& a, FnItem& fn, std::uint32_t in_copy) {
  const Attribute* test_attr = nullptr;
  for (const Attribute& attr : fn.attrs) {
    if (is_test(attr)) test_attr = &attr;
  }
  if (!test_attr) return;
  // `#[test]` compiles the function for tests only: so does this.
  const SpanId test_span = test_attr->path.segments.front().ident.span;
  TokenBuilder content = a.cx.builder();
  content.ident("test", test_span);
  Attributes kept;
  kept.push_back(list_attribute(a.cx.builder(), "cfg", test_span, std::move(content).finish()));
  CopyTest& test = a.tests.emplace_back();
  for (Attribute& attr : fn.attrs) {
    if (is_test(attr)) continue;
    if (is_named(attr, "should_panic")) {
      test.should_panic = true;
      test.expected = expected_message(attr);
    } else if (is_named(attr, "ignore") && attr.form != AttrForm::List) {
      TokenBuilder ignore = a.cx.builder();
      print(ignore, attr);
      test.ignore = std::move(ignore).finish();
    } else {
      kept.push_back(std::move(attr));
    }
  }
  fn.attrs = std::move(kept);
  widen(a.cx, fn.vis);
  test.modules = a.path;
  test.fn = &fn;
  test.in_copy = in_copy;
}

void visit(Adapter& a, Item& item, std::uint32_t in_copy) {
  if (FnItem* fn = item.as_fn()) {
    adapt(a, *fn, in_copy);
  } else if (ModItem* mod = item.as_mod(); mod && mod->brace) {
    const std::size_t before = a.tests.size();
    a.path.push_back(mod);
    for (Item& inner : mod->items) {
      // The parser bounds how deeply modules and fragments nest.
      if (RawItem* raw = inner.as_raw(); raw && !raw->fragment.empty()) {
        for (Item& forwarded : raw->fragment) visit(a, forwarded, in_copy);
        continue;
      }
      visit(a, inner, in_copy);
    }
    a.path.pop_back();
    if (a.tests.size() > before) widen(a.cx, mod->vis);
  }
}

/// The module's own items: each top-level one decides which copies hold
/// the tests inside it.
void top_level(Adapter& a, std::vector<Item>& items) {
  for (Item& item : items) {
    if (RawItem* raw = item.as_raw(); raw && !raw->fragment.empty()) {
      top_level(a, raw->fragment);
      continue;
    }
    const Attributes* attrs = item_attrs(item);
    std::uint32_t in_copy = 0;
    for (std::size_t k = 0; k < a.plans.size(); ++k) {
      if (attrs == nullptr || kept_by(*attrs, a.plans[k].feature.copy_features())) in_copy |= std::uint32_t{1} << k;
    }
    visit(a, item, in_copy);
  }
}

}  // namespace

std::vector<CopyTest> adapt_tests(ExpandContext& cx, ModItem& module,
                                  const std::vector<CopyPlan>& plans) {
  Adapter adapter{.cx = cx, .plans = plans, .path = {}, .tests = {}};
  top_level(adapter, module.items);
  return std::move(adapter.tests);
}

}  // namespace tfwrap
