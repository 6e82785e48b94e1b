#include "dispatch/copy_tests.hpp"

#include "dispatch/entry_points.hpp"
#include "rewrite/emit.hpp"
#include "rewrite/markers.hpp"
#include "rewrite/path_eq.hpp"
#include "syntax/parse_input.hpp"

namespace tfwrap {

namespace {

bool is_named(const Attribute& attr, std::string_view name) {
  return attr.style == AttrStyle::Outer && is_path_eq(attr.path, name);
}

bool is_cfg(const Attribute& attr) {
  return attr.form == AttrForm::List && is_named(attr, "cfg");
}

std::vector<const Attribute*> cfgs_of(const Attributes& attrs) {
  std::vector<const Attribute*> cfgs;
  for (const Attribute& attr : attrs) {
    if (is_cfg(attr)) cfgs.push_back(&attr);
  }
  return cfgs;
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

class Adapter {
 public:
  Adapter(ExpandContext& cx, const std::vector<CopyPlan>& plans) : cx_(cx), plans_(plans) {}

  /// The module's own items: each top-level one decides which copies hold
  /// the tests inside it.
  void top_level(std::vector<Item>& items) {
    for (Item& item : items) {
      if (RawItem* raw = item.as_raw(); raw && !raw->fragment.empty()) {
        top_level(raw->fragment);
        continue;
      }
      const Attributes* attrs = item_attrs(item);
      std::vector<bool> in_copy(plans_.size(), false);
      for (std::size_t k = 0; k < plans_.size(); ++k) {
        in_copy[k] = attrs == nullptr || kept_by(*attrs, plans_[k].filter);
      }
      visit(item, in_copy);
    }
  }

  std::vector<CopyTest> tests;

 private:
  void visit(Item& item, const std::vector<bool>& in_copy) {
    if (FnItem* fn = item.as_fn()) {
      adapt(*fn, in_copy);
    } else if (ModItem* mod = item.as_mod(); mod && mod->brace) {
      const std::size_t before = tests.size();
      path_.push_back({mod->name, cfgs_of(mod->attrs)});
      for (Item& inner : mod->items) {
        // The parser bounds how deeply modules and fragments nest.
        if (RawItem* raw = inner.as_raw(); raw && !raw->fragment.empty()) {
          for (Item& forwarded : raw->fragment) visit(forwarded, in_copy);
          continue;
        }
        visit(inner, in_copy);
      }
      path_.pop_back();
      if (tests.size() > before) widen(mod->vis);
    }
  }

  void adapt(FnItem& fn, const std::vector<bool>& in_copy) {
    const Attribute* test_attr = nullptr;
    for (const Attribute& attr : fn.attrs) {
      if (attr.form == AttrForm::Path && is_named(attr, "test")) test_attr = &attr;
    }
    if (!test_attr) return;
    const SpanId test_span = test_attr->path.segments.front().ident.span;
    CopyTest test;
    Attributes kept;
    for (Attribute& attr : fn.attrs) {
      if (attr.form == AttrForm::Path && is_named(attr, "test")) continue;
      if (is_named(attr, "should_panic")) {
        test.should_panic = true;
        test.expected = expected_message(attr);
      } else if (is_named(attr, "ignore") && attr.form != AttrForm::List) {
        test.ignore = std::move(attr);
      } else {
        kept.push_back(std::move(attr));
      }
    }
    // `#[test]` compiles the function for tests only: so does this.
    TokenBuilder content = cx_.builder();
    content.ident("test", test_span);
    kept.insert(kept.begin(),
                list_attribute(cx_.builder(), "cfg", test_span, std::move(content).finish()));
    fn.attrs = std::move(kept);
    widen(fn.vis);
    test.modules = path_;
    test.name = fn.sig.name;
    test.cfgs = cfgs_of(fn.attrs);
    test.returns = fn.sig.output.has_value();
    test.in_copy = in_copy;
    tests.push_back(std::move(test));
  }

  /// `pub(crate)` unless it is `pub` already.
  void widen(Visibility& vis) {
    if (vis.kind == Visibility::Kind::Public) return;
    TokenBuilder out = cx_.builder();
    out.ident("pub");
    out.group(Delimiter::Parenthesis, [&] { out.ident("crate"); });
    vis = Visibility{.kind = Visibility::Kind::Restricted, .tokens = std::move(out).finish()};
  }

  ExpandContext& cx_;
  const std::vector<CopyPlan>& plans_;
  std::vector<CopyTest::Module> path_;
};

}  // namespace

std::vector<CopyTest> adapt_tests(ExpandContext& cx, ModItem& module,
                                  const std::vector<CopyPlan>& plans) {
  Adapter adapter(cx, plans);
  adapter.top_level(module.items);
  return std::move(adapter.tests);
}

}  // namespace tfwrap
